"""An independent Modbus server for the controller's tests, built on pymodbus.

Serves 100 holding registers from address 0 (HR 16 = 120, HR 17 = -7) to
unit 1 over Modbus TCP or, with --rtu, Modbus RTU frames over TCP. Prints
"HOST:PORT" once it listens, then "write ADDR=VALUE" (signed 16-bit) for
every register written.
"""

import argparse
import asyncio
import logging

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.framer.rtu_framer import ModbusRtuFramer
from pymodbus.framer.socket_framer import ModbusSocketFramer
from pymodbus.server.async_io import ModbusTcpServer


class ReportingBlock(ModbusSequentialDataBlock):
    def setValues(self, address, values):  # noqa: N802 (pymodbus' name)
        super().setValues(address, values)
        for offset, value in enumerate(values):
            signed = value - 65536 if value >= 32768 else value
            print(f"write {address + offset}={signed}", flush=True)


async def serve(framer):
    registers = [0] * 100
    registers[16] = 120
    registers[17] = 65536 - 7
    slave = ModbusSlaveContext(hr=ReportingBlock(0, registers), zero_mode=True)
    context = ModbusServerContext(slaves=slave, single=True)
    server = ModbusTcpServer(context, framer, address=("127.0.0.1", 0))
    task = asyncio.create_task(server.serve_forever())
    await server.serving
    port = server.server.sockets[0].getsockname()[1]
    print(f"127.0.0.1:{port}", flush=True)
    await task


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rtu", action="store_true", help="RTU frames over TCP")
    arguments = parser.parse_args()
    # Closed connections are logged as errors; the tests close one per operation.
    logging.disable(logging.CRITICAL)
    asyncio.run(serve(ModbusRtuFramer if arguments.rtu else ModbusSocketFramer))


if __name__ == "__main__":
    main()
