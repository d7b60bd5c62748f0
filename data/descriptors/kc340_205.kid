<?xml version="1.0" encoding="UTF-8"?>
<Interface version="2">
  <Identification>
    <Version>2</Version>
    <DeviceIdentification>
      <DeviceIdentifier>340</DeviceIdentifier>
      <DeviceVersion>3</DeviceVersion>
      <DeviceHardwareVersion>130</DeviceHardwareVersion>
      <DeviceFirmwareVersion>205</DeviceFirmwareVersion>
    </DeviceIdentification>
  </Identification>
  <Categories>
    <Category>
      <CategoryInformation>
        <UniqueIdentifier>CAT_OPERATION</UniqueIdentifier>
        <ExpandedName>Operation</ExpandedName>
        <Description>Run, mode, set point and output.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_OPERATION</UniqueIdentifier>
            <ExpandedName>Operation</ExpandedName>
            <Description>Everyday operation of the controller.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_RUN</Register>
            <Register>HR_AMAN</Register>
            <Register>HR_SP</Register>
            <Register>HR_MV</Register>
            <Register>VR_BATCH</Register>
          </Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation>
        <UniqueIdentifier>CAT_INPUT</UniqueIdentifier>
        <ExpandedName>Input</ExpandedName>
        <Description>Sensor and scale.</Description>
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
        <UniqueIdentifier>CAT_SETPOINT</UniqueIdentifier>
        <ExpandedName>Set point</ExpandedName>
        <Description>Set point limits and ramp.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_SETPOINT</UniqueIdentifier>
            <ExpandedName>Set point limits</ExpandedName>
            <Description>Limits of the set point and ramp to set point.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_SPLL</Register>
            <Register>HR_SPHL</Register>
            <Register>HR_RPRT</Register>
            <Register>HR_RPTB</Register>
          </Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation>
        <UniqueIdentifier>CAT_CONTROL</UniqueIdentifier>
        <ExpandedName>Control</ExpandedName>
        <Description>Control algorithm.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_CONTROL</UniqueIdentifier>
            <ExpandedName>Control</ExpandedName>
            <Description>PID terms or on/off hysteresis.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_CTRL</Register>
            <Register>HR_ACTN</Register>
            <Register>HR_PB</Register>
            <Register>HR_TI</Register>
            <Register>HR_TD</Register>
            <Register>HR_HYST</Register>
          </Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation>
        <UniqueIdentifier>CAT_OUTPUTS</UniqueIdentifier>
        <ExpandedName>Outputs</ExpandedName>
        <Description>Control outputs.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_OUTPUT_1</UniqueIdentifier>
            <ExpandedName>Output 1</ExpandedName>
            <Description>Type, cycle time and limits of output 1.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_OTYP</Register>
            <Register>HR_CYCT</Register>
            <Register>HR_OULL</Register>
            <Register>HR_OUHL</Register>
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
          </Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation>
        <UniqueIdentifier>CAT_ALARMS</UniqueIdentifier>
        <ExpandedName>Alarms</ExpandedName>
        <Description>Alarm functions and set points.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_ALARM_1</UniqueIdentifier>
            <ExpandedName>Alarm 1</ExpandedName>
            <Description>Alarm 1 and blocking.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_AL1F</Register>
            <Register>HR_AL1S</Register>
            <Register>HR_AL1H</Register>
            <Register>HR_ALBL</Register>
          </Registers>
        </Screen>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_ALARM_2</UniqueIdentifier>
            <ExpandedName>Alarm 2</ExpandedName>
            <Description>Alarm 2.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_AL2F</Register>
            <Register>HR_AL2S</Register>
            <Register>HR_AL2H</Register>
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
            <Register>HR_RDLY</Register>
          </Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation>
        <UniqueIdentifier>CAT_PROTECTION</UniqueIdentifier>
        <ExpandedName>Protection</ExpandedName>
        <Description>Password and factory settings.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_PASSWORD</UniqueIdentifier>
            <ExpandedName>Password</ExpandedName>
            <Description>Access password and factory settings.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_PASS</Register>
            <Register>HR_PASC</Register>
            <Register>HR_RSET</Register>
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
            <Description>Model, versions and status.</Description>
          </ScreenInformation>
          <Registers>
            <Register>HR_ID</Register>
            <Register>HR_VERSAO_SW</Register>
            <Register>HR_VERSAO_HW</Register>
            <Register>HR_SN</Register>
            <Register>HR_STAT</Register>
          </Registers>
        </Screen>
      </Screens>
    </Category>
  </Categories>
  <Order>
    <Category>CAT_OPERATION</Category>
    <Category>CAT_INPUT</Category>
    <Category>CAT_SETPOINT</Category>
    <Category>CAT_CONTROL</Category>
    <Category>CAT_OUTPUTS</Category>
    <Category>CAT_ALARMS</Category>
    <Category>CAT_COMMUNICATION</Category>
    <Category>CAT_PROTECTION</Category>
    <Category>CAT_INFORMATION</Category>
  </Order>
  <Monitoring>
    <RefreshInterval>3000</RefreshInterval>
    <Registers>
      <Register>HR_DPPO</Register>
      <Register>HR_PV</Register>
      <Register>HR_SPA</Register>
      <Register>HR_SP</Register>
      <Register>HR_MV</Register>
      <Register>HR_AMAN</Register>
      <Register>HR_RUN</Register>
      <Register>HR_STAT</Register>
      <Register>VR_BATCH</Register>
    </Registers>
  </Monitoring>
</Interface>
