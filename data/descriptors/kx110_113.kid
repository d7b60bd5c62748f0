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
        <ExpandedName>Entrada</ExpandedName>
        <Description>Sensor, escala e filtro.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_INPUT</UniqueIdentifier>
            <ExpandedName>Tipo de entrada</ExpandedName>
            <Description>Sensor, unidade e ponto decimal.</Description>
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
            <ExpandedName>Escala e filtro</ExpandedName>
            <Description>Escala das entradas lineares, offset e filtro.</Description>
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
        <ExpandedName>Alarmes</ExpandedName>
        <Description>Funções, setpoints e relés dos alarmes.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_ALARM_1</UniqueIdentifier>
            <ExpandedName>Alarme 1</ExpandedName>
            <Description>Função, setpoint e histerese do alarme 1.</Description>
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
            <ExpandedName>Alarme 2</ExpandedName>
            <Description>Função, setpoint e histerese do alarme 2.</Description>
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
            <ExpandedName>Relés</ExpandedName>
            <Description>Atribuição e desgaste dos relés.</Description>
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
        <ExpandedName>Comunicação</ExpandedName>
        <Description>Porta RS-485.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_SERIAL</UniqueIdentifier>
            <ExpandedName>Porta serial</ExpandedName>
            <Description>Endereço e parâmetros seriais.</Description>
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
        <ExpandedName>Proteção</ExpandedName>
        <Description>Senha de acesso.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_PASSWORD</UniqueIdentifier>
            <ExpandedName>Senha</ExpandedName>
            <Description>Senha de acesso do equipamento.</Description>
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
        <ExpandedName>Informações</ExpandedName>
        <Description>Identificação e memórias.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_IDENTIFICATION</UniqueIdentifier>
            <ExpandedName>Identificação</ExpandedName>
            <Description>Modelo, versões e datas.</Description>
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
            <ExpandedName>Memórias</ExpandedName>
            <Description>Memórias de pico e bornes de entrada.</Description>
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
