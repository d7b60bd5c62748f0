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
        <ExpandedName>Entrada</ExpandedName>
        <Description>Sensor e medição.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_SENSOR</UniqueIdentifier>
            <ExpandedName>Sensor</ExpandedName>
            <Description>Sensor, unidade, ponto decimal e filtro.</Description>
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
        <ExpandedName>Saídas</ExpandedName>
        <Description>Saídas analógicas.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_OUTPUT_1</UniqueIdentifier>
            <ExpandedName>Saída 1</ExpandedName>
            <Description>Escala de retransmissão, sinal e limites da saída 1.</Description>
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
            <ExpandedName>Saída 2</ExpandedName>
            <Description>Função e limites da saída 2.</Description>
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
        <ExpandedName>Comunicação</ExpandedName>
        <Description>Porta de configuração.</Description>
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
        <UniqueIdentifier>CAT_INFORMATION</UniqueIdentifier>
        <ExpandedName>Informações</ExpandedName>
        <Description>Identificação e diagnóstico.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_IDENTIFICATION</UniqueIdentifier>
            <ExpandedName>Identificação</ExpandedName>
            <Description>Modelo, versões e número de série.</Description>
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
