<?xml version="1.0" encoding="UTF-8"?>
<Interface version="1">
  <Identification>
    <Version>1</Version>
    <DeviceIdentification>
      <DeviceIdentifier>20</DeviceIdentifier>
      <DeviceVersion>1</DeviceVersion>
      <DeviceHardwareVersion>100</DeviceHardwareVersion>
      <DeviceFirmwareVersion>102</DeviceFirmwareVersion>
    </DeviceIdentification>
  </Identification>
  <Categories>
    <Category>
      <CategoryInformation>
        <UniqueIdentifier>CAT_INPUT</UniqueIdentifier>
        <ExpandedName>Input</ExpandedName>
        <Description>Sensor, scale and offset.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_INPUT</UniqueIdentifier>
            <ExpandedName>Input</ExpandedName>
            <Description>Sensor, unit, decimal point, scale and offset.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_TYPE</Register>
            <Register>HR_UNIT</Register>
            <Register>HR_DPPO</Register>
            <Register>HR_INLL</Register>
            <Register>HR_INHL</Register>
            <Register>HR_OFFS</Register>
          </Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation>
        <UniqueIdentifier>CAT_DISPLAY</UniqueIdentifier>
        <ExpandedName>Display</ExpandedName>
        <Description>Front display.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_DISPLAY</UniqueIdentifier>
            <ExpandedName>Display</ExpandedName>
            <Description>Brightness and display options.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_BRIG</Register>
            <Register>HR_FLAG</Register>
            <Register>HR_PV</Register>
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
            <Description>Address and baud rate.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_ADDR</Register>
            <Register>HR_BAUD</Register>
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
            <Description>Access password of the display.</Description>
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
        <Description>Identification of the display.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_IDENTIFICATION</UniqueIdentifier>
            <ExpandedName>Identification</ExpandedName>
            <Description>Model, versions and operating hours.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_ID</Register>
            <Register>HR_VERSAO_SW</Register>
            <Register>HR_VERSAO_HW</Register>
            <Register>VR_HOURS</Register>
          </Registers>
        </Screen>
      </Screens>
    </Category>
  </Categories>
</Interface>
