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
        <ExpandedName>Operação</ExpandedName>
        <Description>Operação, modo, setpoint e saída.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_OPERATION</UniqueIdentifier>
            <ExpandedName>Operação</ExpandedName>
            <Description>Operação diária do controlador.</Description>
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
        <ExpandedName>Entrada</ExpandedName>
        <Description>Sensor e escala.</Description>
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
        <UniqueIdentifier>CAT_SETPOINT</UniqueIdentifier>
        <ExpandedName>Setpoint</ExpandedName>
        <Description>Limites do setpoint e rampa.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_SETPOINT</UniqueIdentifier>
            <ExpandedName>Limites do setpoint</ExpandedName>
            <Description>Limites do setpoint e rampa até o setpoint.</Description>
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
        <ExpandedName>Controle</ExpandedName>
        <Description>Algoritmo de controle.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_CONTROL</UniqueIdentifier>
            <ExpandedName>Controle</ExpandedName>
            <Description>Termos PID ou histerese liga/desliga.</Description>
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
        <ExpandedName>Saídas</ExpandedName>
        <Description>Saídas de controle.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_OUTPUT_1</UniqueIdentifier>
            <ExpandedName>Saída 1</ExpandedName>
            <Description>Tipo, tempo de ciclo e limites da saída 1.</Description>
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
            <ExpandedName>Saída 2</ExpandedName>
            <Description>Função e limites da saída 2.</Description>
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
        <ExpandedName>Alarmes</ExpandedName>
        <Description>Funções e setpoints dos alarmes.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_ALARM_1</UniqueIdentifier>
            <ExpandedName>Alarme 1</ExpandedName>
            <Description>Alarme 1 e bloqueio.</Description>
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
            <ExpandedName>Alarme 2</ExpandedName>
            <Description>Alarme 2.</Description>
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
            <Register>HR_RDLY</Register>
          </Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation>
        <UniqueIdentifier>CAT_PROTECTION</UniqueIdentifier>
        <ExpandedName>Proteção</ExpandedName>
        <Description>Senha e configuração de fábrica.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_PASSWORD</UniqueIdentifier>
            <ExpandedName>Senha</ExpandedName>
            <Description>Senha de acesso e configuração de fábrica.</Description>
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
        <ExpandedName>Informações</ExpandedName>
        <Description>Identificação do equipamento.</Description>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <UniqueIdentifier>SCR_IDENTIFICATION</UniqueIdentifier>
            <ExpandedName>Identificação</ExpandedName>
            <Description>Modelo, versões e estado.</Description>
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
