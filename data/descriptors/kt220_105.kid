<?xml version="1.0" encoding="UTF-8"?>
<Interface version="2">
  <Identification>
    <Version>1</Version>
    <DeviceIdentification>
      <DeviceIdentifier>220</DeviceIdentifier>
      <DeviceVersion>1</DeviceVersion>
      <DeviceHardwareVersion>105</DeviceHardwareVersion>
      <DeviceFirmwareVersion>105</DeviceFirmwareVersion>
    </DeviceIdentification>
  </Identification>
  <Categories>
    <Category>
      <CategoryInformation>
        <UniqueIdentifier>CAT_INPUT</UniqueIdentifier>
        <ExpandedName>Input</ExpandedName>
        <Description>Sensor and measurement.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_SENSOR</UniqueIdentifier>
            <ExpandedName>Sensor</ExpandedName>
            <Description>Sensor, unit, decimal point and filter.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_TYPE</Register>
            <Register>HR_UNIT</Register>
            <Register>HR_DPPO</Register>
            <Register>HR_RTDW</Register>
            <Register>HR_FILT</Register>
          </Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation>
        <UniqueIdentifier>CAT_OUTPUTS</UniqueIdentifier>
        <ExpandedName>Outputs</ExpandedName>
        <Description>Analogue outputs.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_OUTPUT_1</UniqueIdentifier>
            <ExpandedName>Output 1</ExpandedName>
            <Description>Retransmission scale, signal and limits of output 1.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_TRLL</Register>
            <Register>HR_TRHL</Register>
            <Register>HR_OUMD</Register>
            <Register>HR_OULL</Register>
            <Register>HR_OUHL</Register>
            <Register>HR_OUSB</Register>
            <Register>HR_OUTR</Register>
          </Registers>
        </Screen>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_OUTPUT_2</UniqueIdentifier>
            <ExpandedName>Output 2</ExpandedName>
            <Description>Function and limits of output 2.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_OU2F</Register>
            <Register>HR_OULL2</Register>
            <Register>HR_OUHL2</Register>
            <Register>HR_AL2S</Register>
          </Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation>
        <UniqueIdentifier>CAT_COMMUNICATION</UniqueIdentifier>
        <ExpandedName>Communication</ExpandedName>
        <Description>Configuration port.</Description>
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
        <UniqueIdentifier>CAT_INFORMATION</UniqueIdentifier>
        <ExpandedName>Information</ExpandedName>
        <Description>Identification and diagnostics.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_IDENTIFICATION</UniqueIdentifier>
            <ExpandedName>Identification</ExpandedName>
            <Description>Model, versions and serial number.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_ID</Register>
            <Register>HR_VERSAO_SW</Register>
            <Register>HR_VERSAO_HW</Register>
            <Register>VR_SERIAL</Register>
            <Register>HR_DIAG</Register>
          </Registers>
        </Screen>
      </Screens>
    </Category>
  </Categories>
  <Monitoring>
    <RefreshInterval>2000</RefreshInterval>
    <Registers>
      <Register>HR_DPPO</Register>
      <Register>HR_PV</Register>
      <Register>HR_TAMB</Register>
      <Register>HR_OUT1</Register>
      <Register>HR_OUT2</Register>
      <Register>HR_DIAG</Register>
    </Registers>
  </Monitoring>
</Interface>
