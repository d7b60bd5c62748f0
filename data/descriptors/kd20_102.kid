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
        <ExpandedName>Entrada</ExpandedName>
        <Description>Sensor, escala e offset.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_INPUT</UniqueIdentifier>
            <ExpandedName>Entrada</ExpandedName>
            <Description>Sensor, unidade, ponto decimal, escala e offset.</Description>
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
        <Description>Display frontal.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_DISPLAY</UniqueIdentifier>
            <ExpandedName>Display</ExpandedName>
            <Description>Brilho e opções do display.</Description>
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
        <ExpandedName>Comunicação</ExpandedName>
        <Description>Porta RS-485.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_SERIAL</UniqueIdentifier>
            <ExpandedName>Porta serial</ExpandedName>
            <Description>Endereço e velocidade.</Description>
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
        <ExpandedName>Proteção</ExpandedName>
        <Description>Senha de acesso.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_PASSWORD</UniqueIdentifier>
            <ExpandedName>Senha</ExpandedName>
            <Description>Senha de acesso do display.</Description>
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
        <Description>Identificação do display.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_IDENTIFICATION</UniqueIdentifier>
            <ExpandedName>Identificação</ExpandedName>
            <Description>Modelo, versões e horas de operação.</Description>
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
