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
        <ExpandedName>Detecção</ExpandedName>
        <Description>Sondas e sinal de nível.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_SENSING</UniqueIdentifier>
            <ExpandedName>Detecção</ExpandedName>
            <Description>Tipo de sonda e sensibilidade.</Description>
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
        <ExpandedName>Relés</ExpandedName>
        <Description>Funções e níveis dos relés.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_RELAY_1</UniqueIdentifier>
            <ExpandedName>Relé 1</ExpandedName>
            <Description>Função, níveis e atraso do relé 1.</Description>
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
            <ExpandedName>Relé 2</ExpandedName>
            <Description>Função, níveis e atraso do relé 2.</Description>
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
            <ExpandedName>Bomba</ExpandedName>
            <Description>Contador de partidas da bomba.</Description>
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
        <Description>Identificação do equipamento.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_IDENTIFICATION</UniqueIdentifier>
            <ExpandedName>Identificação</ExpandedName>
            <Description>Modelo e versões.</Description>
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
