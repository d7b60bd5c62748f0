# How the cross-built Windows tests run under Wine: a Wine prefix of the
# build's own (made once, before the first test program is built), quiet
# Wine, the programs' folder on the DLL search path, and the COM port pairs
# that tests/windows maps onto linked pseudo-terminals. Every test program
# and discovery run goes through this emulator command.
set(VANTREL_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(VANTREL_WINE_PORTS ${CMAKE_BINARY_DIR}/wine-ports)
set(VANTREL_WINE_PAIR_COUNT 4)
set(pairs "")
math(EXPR last_pair "${VANTREL_WINE_PAIR_COUNT} - 1")
foreach(n RANGE ${last_pair})
  math(EXPR terminal "20 + 2 * ${n}")
  math(EXPR peer "21 + 2 * ${n}")
  list(APPEND pairs COM${terminal}:COM${peer})
endforeach()
string(REPLACE ";" "," VANTREL_WINE_SERIAL_PAIRS "${pairs}")

set(VANTREL_WINE_ENVIRONMENT
  WINEPREFIX=${VANTREL_WINE_PREFIX}
  WINEDEBUG=-all
  # A crash ends the program instead of starting the debugger.
  WINEDLLOVERRIDES=winedbg.exe=d
  WINEPATH=Z:${VANTREL_OUTPUT_DIR}
  VANTREL_WINE_SERIAL_PAIRS=${VANTREL_WINE_SERIAL_PAIRS})
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env ${VANTREL_WINE_ENVIRONMENT} ${VANTREL_WINE})

add_custom_command(
  OUTPUT ${VANTREL_WINE_PREFIX}/system.reg
  COMMAND /usr/bin/env ${VANTREL_WINE_ENVIRONMENT} wineboot --init
  COMMAND /usr/bin/env ${VANTREL_WINE_ENVIRONMENT} wineserver --wait
  COMMENT "Making the Wine prefix for the Windows tests"
  VERBATIM)
add_custom_target(vantrel_wine_prefix DEPENDS ${VANTREL_WINE_PREFIX}/system.reg)

# Every Windows test needs the fixture (tests/windows). The COM port pairs
# are shared out by the test programs themselves (PseudoTerminalWin32.cpp);
# the tests that add ports to the system's list, or depend on what it holds,
# take VANTREL_WINE_PORT_LIST_LOCK.
set(VANTREL_WINE_TEST_PROPERTIES FIXTURES_REQUIRED wine)
set(VANTREL_WINE_PORT_LIST_LOCK RESOURCE_LOCK wine_port_list)
