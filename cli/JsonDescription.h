// JSON forms of device and interface descriptions, for vantrel-cli's show
// commands. Statements, rules and representations are written by kind,
// decided by their dynamic type; "none" is null.
#pragma once

#include "InterfaceModel.h"

#include <QJsonObject>
#include <QJsonValue>

QJsonObject deviceToJson(const Device& device);
QJsonObject interfaceToJson(const InterfaceStructure& structure);

QJsonValue statementToJson(const Ptr<Statement>& statement);
QJsonValue representationToJson(const Ptr<ComplexRepresentation>& representation);
QJsonValue beforeWriteRuleToJson(const Ptr<BeforeWriteRule>& rule);
QJsonValue afterWriteRuleToJson(const Ptr<AfterWriteRule>& rule);
