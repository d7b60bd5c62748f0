<?xml version="1.0" encoding="UTF-8"?>
<Interface version="2">
  <Identification>
    <Version>1</Version>
    <DeviceIdentification>
      <DeviceIdentifier>110</DeviceIdentifier>
      <DeviceVersion>2</DeviceVersion>
      <DeviceHardwareVersion>110</DeviceHardwareVersion>
      <DeviceFirmwareVersion>113</DeviceFirmwareVersion>
    </DeviceIdentification>
  </Identification>
  <Categories>
    <Category>
      <CategoryInformation>
        <UniqueIdentifier>CAT_INPUT</UniqueIdentifier>
        <ExpandedName>Input</ExpandedName>
        <Description>Sensor, scale and filter.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_INPUT</UniqueIdentifier>
            <ExpandedName>Input type</ExpandedName>
            <Description>Sensor, unit and decimal point.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_TYPE</Register>
            <Register>HR_UNIT</Register>
            <Register>HR_DPPO</Register>
            <Register>HR_CJC</Register>
            <Register>HR_SQRT</Register>
          </Registers>
        </Screen>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_SCALE</UniqueIdentifier>
            <ExpandedName>Scale and filter</ExpandedName>
            <Description>Scale of linear inputs, offset and filter.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_INLL</Register>
            <Register>HR_INHL</Register>
            <Register>HR_OFFS</Register>
            <Register>HR_FILT</Register>
          </Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation>
        <UniqueIdentifier>CAT_ALARMS</UniqueIdentifier>
        <ExpandedName>Alarms</ExpandedName>
        <Description>Alarm functions, set points and relays.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_ALARM_1</UniqueIdentifier>
            <ExpandedName>Alarm 1</ExpandedName>
            <Description>Function, set point and hysteresis of alarm 1.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_AL1F</Register>
            <Register>HR_AL1S</Register>
            <Register>HR_AL1H</Register>
          </Registers>
        </Screen>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_ALARM_2</UniqueIdentifier>
            <ExpandedName>Alarm 2</ExpandedName>
            <Description>Function, set point and hysteresis of alarm 2.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_AL2F</Register>
            <Register>HR_AL2S</Register>
            <Register>HR_AL2H</Register>
          </Registers>
        </Screen>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_RELAYS</UniqueIdentifier>
            <ExpandedName>Relays</ExpandedName>
            <Description>Relay assignment and wear.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_ALMK</Register>
            <Register>HR_RLCT</Register>
          </Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation>
        <UniqueIdentifier>CAT_COMMUNICATION</UniqueIdentifier>
        <ExpandedName>Communication</ExpandedName>
        <Description>RS-485 port.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_SERIAL</UniqueIdentifier>
            <ExpandedName>Serial port</ExpandedName>
            <Description>Address and serial settings.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_ADDR</Register>
            <Register>HR_BAUD</Register>
            <Register>HR_PRTY</Register>
          </Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation>
        <UniqueIdentifier>CAT_PROTECTION</UniqueIdentifier>
        <ExpandedName>Protection</ExpandedName>
        <Description>Access password.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_PASSWORD</UniqueIdentifier>
            <ExpandedName>Password</ExpandedName>
            <Description>Access password of the instrument.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_PASS</Register>
            <Register>HR_PASC</Register>
          </Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation>
        <UniqueIdentifier>CAT_INFORMATION</UniqueIdentifier>
        <ExpandedName>Information</ExpandedName>
        <Description>Identification and memories.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_IDENTIFICATION</UniqueIdentifier>
            <ExpandedName>Identification</ExpandedName>
            <Description>Model, versions and dates.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_ID</Register>
            <Register>HR_VERSAO_SW</Register>
            <Register>HR_VERSAO_HW</Register>
            <Register>HR_SN</Register>
            <Register>HR_CALD</Register>
            <Register>VR_HOURS</Register>
          </Registers>
        </Screen>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_MEMORIES</UniqueIdentifier>
            <ExpandedName>Memories</ExpandedName>
            <Description>Peak memories and input terminals.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_PVMX</Register>
            <Register>HR_PVMN</Register>
            <Register>HR_MRST</Register>
            <Register>HR_CJT</Register>
          </Registers>
        </Screen>
      </Screens>
    </Category>
  </Categories>
  <Order>
    <Category>CAT_INPUT</Category>
    <Category>CAT_ALARMS</Category>
    <Category>CAT_COMMUNICATION</Category>
    <Category>CAT_PROTECTION</Category>
    <Category>CAT_INFORMATION</Category>
  </Order>
  <Monitoring>
    <RefreshInterval>5000</RefreshInterval>
    <Registers>
      <Register>HR_DPPO</Register>
      <Register>HR_PV</Register>
      <Register>HR_PVMX</Register>
      <Register>HR_PVMN</Register>
      <Register>HR_STAT</Register>
      <Register>HR_CJT</Register>
      <Register>VR_HOURS</Register>
    </Registers>
  </Monitoring>
</Interface>
