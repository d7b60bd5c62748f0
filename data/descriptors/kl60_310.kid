<?xml version="1.0" encoding="UTF-8"?>
<Interface version="2">
  <Identification>
    <Version>1</Version>
    <DeviceIdentification>
      <DeviceIdentifier>60</DeviceIdentifier>
      <DeviceVersion>2</DeviceVersion>
      <DeviceHardwareVersion>300</DeviceHardwareVersion>
      <DeviceFirmwareVersion>310</DeviceFirmwareVersion>
    </DeviceIdentification>
  </Identification>
  <Categories>
    <Category>
      <CategoryInformation>
        <UniqueIdentifier>CAT_SENSING</UniqueIdentifier>
        <ExpandedName>Sensing</ExpandedName>
        <Description>Probes and level signal.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_SENSING</UniqueIdentifier>
            <ExpandedName>Sensing</ExpandedName>
            <Description>Probe type and sensitivity.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_TYPE</Register>
            <Register>HR_SENS</Register>
            <Register>HR_LEVL</Register>
          </Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation>
        <UniqueIdentifier>CAT_RELAYS</UniqueIdentifier>
        <ExpandedName>Relays</ExpandedName>
        <Description>Relay functions and levels.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_RELAY_1</UniqueIdentifier>
            <ExpandedName>Relay 1</ExpandedName>
            <Description>Function, levels and delay of relay 1.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_R1FN</Register>
            <Register>HR_R1ON</Register>
            <Register>HR_R1OF</Register>
            <Register>HR_R1DL</Register>
          </Registers>
        </Screen>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_RELAY_2</UniqueIdentifier>
            <ExpandedName>Relay 2</ExpandedName>
            <Description>Function, levels and delay of relay 2.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_R2FN</Register>
            <Register>HR_R2ON</Register>
            <Register>HR_R2OF</Register>
            <Register>HR_R2DL</Register>
          </Registers>
        </Screen>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_PUMP</UniqueIdentifier>
            <ExpandedName>Pump</ExpandedName>
            <Description>Pump start counter.</Description>
          </ScreenInformation>
          <Registers>
            <Register>VR_PUMPS</Register>
            <Register>HR_PUMR</Register>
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
        <Description>Identification of the instrument.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_IDENTIFICATION</UniqueIdentifier>
            <ExpandedName>Identification</ExpandedName>
            <Description>Model and versions.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_ID</Register>
            <Register>HR_VERSAO_SW</Register>
            <Register>HR_VERSAO_HW</Register>
          </Registers>
        </Screen>
      </Screens>
    </Category>
  </Categories>
  <Monitoring>
    <RefreshInterval>4000</RefreshInterval>
    <Registers>
      <Register>HR_LEVL</Register>
      <Register>HR_PRST</Register>
      <Register>VR_PUMPS</Register>
    </Registers>
  </Monitoring>
</Interface>
