#!/usr/bin/python3
"""Writes the bundled description of the KM-800 Multichannel Indicator.

The KM-800 has eight input channels, sixteen alarms, two retransmission
outputs and a data logger: about 300 registers, most of them repeated per
channel or per alarm. This script holds the model once and writes

    data/descriptors/km800_101.kdd   device description (current format)
    data/descriptors/km800_101.kid   interface description (version 2)

The texts the user sees (names, descriptions, representations, messages)
are written in Portuguese, the program's base language; their English
translations are rows of data/strings/texts.tsv, so a changed text needs its
row there too (scripts/generate-language-files.py --check-descriptions
lists the texts without one).

The output is deterministic: running the script twice gives the same bytes.
Run it from anywhere with /usr/bin/python3 scripts/generate-large-model.py
and commit what it writes. The small XML emitter at the top (statements,
registers, device and interface documents) can be imported by other tools.
"""

import os
import sys

# --------------------------------------------------------------------------
# XML emitter
# --------------------------------------------------------------------------


def _escape(text):
    # ">" is legal in text and attribute values; left as is, expressions stay readable.
    return text.replace("&", "&amp;").replace("<", "&lt;")


def _escape_attribute(text):
    return _escape(text).replace('"', "&quot;")


class Node:
    """An element with either text or child elements."""

    def __init__(self, tag, *children, text=None, attrs=None):
        self.tag = tag
        self.children = [c for c in children if c is not None]
        self.text = text
        self.attrs = attrs or {}

    def render(self, out, depth):
        pad = "  " * depth
        attrs = "".join(f' {k}="{_escape_attribute(str(v))}"' for k, v in self.attrs.items())
        if self.children:
            out.append(f"{pad}<{self.tag}{attrs}>")
            for child in self.children:
                child.render(out, depth + 1)
            out.append(f"{pad}</{self.tag}>")
        elif self.text:
            out.append(f"{pad}<{self.tag}{attrs}>{_escape(self.text)}</{self.tag}>")
        else:
            out.append(f"{pad}<{self.tag}{attrs}/>")


def document(root):
    out = ['<?xml version="1.0" encoding="UTF-8"?>']
    root.render(out, 0)
    return "\n".join(out) + "\n"


# Statements: ("E", text) | ("IF", condition, then, else) | ("SW", selector, cases, default)
# where cases is a list of (value or None, statement); None as a statement means absent.


def E(text):
    return ("E", text)


def IF(condition, then, otherwise=None):
    return ("IF", condition, _stmt(then), _stmt(otherwise))


def SW(selector, cases, default=None):
    return ("SW", selector, [(v, _stmt(s)) for v, s in cases], _stmt(default))


def _stmt(s):
    if s is None or isinstance(s, tuple):
        return s
    return E(str(s))


def statement_children(s):
    """The child element(s) that a statement element holds."""
    if s is None:
        return []
    kind = s[0]
    if kind == "E":
        return [Node("Expression", text=s[1])]
    if kind == "IF":
        _, condition, then, otherwise = s
        return [
            Node(
                "Conditional",
                Node(
                    "If",
                    Node("Condition", Node("Expression", text=condition)),
                    Node("Then", *statement_children(then)) if then is not None else None,
                    Node("Else", *statement_children(otherwise)) if otherwise is not None else None,
                ),
            )
        ]
    if kind == "SW":
        _, selector, cases, default = s
        case_nodes = []
        for value, statement in cases:
            case_nodes.append(
                Node(
                    "Case",
                    Node("Value", text=value) if value is not None else None,
                    Node("Statement", *statement_children(statement)),
                )
            )
        return [
            Node(
                "Conditional",
                Node(
                    "Switch",
                    Node("Selector", text=selector),
                    Node("Cases", *case_nodes),
                    Node("DefaultCase", Node("Statement", *statement_children(default)))
                    if default is not None
                    else None,
                ),
            )
        ]
    raise ValueError(f"unknown statement {s!r}")


def statement_element(tag, s):
    return Node(tag, *statement_children(_stmt(s)))


def limit(bound, low):
    """A range limit: an int becomes VALUE >= n / VALUE <= n, text an expression.

    The expression language allows at most two operator characters in a row
    (spaces do not count), so a negative bound is written with > or <:
    VALUE > -2000 rather than VALUE >= -1999."""
    if isinstance(bound, int):
        if bound < 0:
            return E(f"VALUE > {bound - 1}" if low else f"VALUE < {bound + 1}")
        return E(f"VALUE >= {bound}" if low else f"VALUE <= {bound}")
    return _stmt(bound)


def register(
    kind,
    uid,
    address=None,
    mnemonic="",
    name="",
    description="",
    base=None,
    confirm=None,
    after=None,
    access=None,
    rng=None,
    composition=None,
    vf=None,
    version=6,
):
    """One register entry.

    access: dict with optional keys w, d, dyn (statements); a missing key
            leaves that child out. None leaves "Access" out.
    rng:    (low, high) limits, "empty" for a present but empty "Range",
            None to leave "Range" out.
    after:  list of identifiers (RegistersList) or ("interval", first, last).
    vf:     dict with optional keys tf, rf, target, source, enum (list of
            (value or None, text)), dec (exponent text), plain (an empty
            ComplexRepresentation), prefix, suffix.
    """
    if kind == "phys":
        info = Node(
            "PhysicalInformation",
            Node("UniqueIdentifier", text=uid),
            Node("Address", text=str(address)),
            Node("Mnemonic", text=mnemonic),
            Node("ExpandedName", text=name),
            Node("Description", text=description),
        )
    else:
        info = Node(
            "VirtualInformation",
            Node("UniqueIdentifier", text=uid),
            Node("Mnemonic", text=mnemonic),
            Node("ExpandedName", text=name),
            Node("Description", text=description),
        )

    dependency = None
    if base or confirm or after:
        if confirm is not None and version == 5:
            raise ValueError("version 5 descriptions have no before-write rules")
        after_node = None
        if after:
            if isinstance(after, tuple) and after[0] == "interval":
                rule = Node(
                    "AddressInterval",
                    Node("FirstAddress", Node("Address", text=str(after[1]))),
                    Node("LastAddress", Node("Address", text=str(after[2]))),
                )
            else:
                rule = Node("RegistersList", *[Node("Register", text=r) for r in after])
            after_node = Node(
                "AfterWriteRules", Node("ModificationDependency", Node("ClearCachedRegisterValues", rule))
            )
        before_node = None
        if confirm is not None:
            before_node = Node(
                "BeforeWriteRules",
                Node("PreWriteValidation", Node("RequestUserConfirmation", Node("Message", text=confirm))),
            )
        dependency = Node(
            "SpecialDependency",
            Node("BaseRegister", Node("UniqueIdentifier", text=base)) if base else None,
            before_node,
            after_node,
        )

    constraints = None
    if access is not None or rng is not None:
        access_node = None
        if access is not None:
            access_node = Node(
                "Access",
                *[
                    statement_element(tag, access[key])
                    for key, tag in (("w", "Writable"), ("d", "Displayable"), ("dyn", "Dynamic"))
                    if key in access
                ],
            )
        range_node = None
        if rng == "empty":
            range_node = Node("Range")
        elif rng is not None:
            range_node = Node(
                "Range",
                Node("LowerLimit", *statement_children(limit(rng[0], True))),
                Node("UpperLimit", *statement_children(limit(rng[1], False))),
            )
        constraints = Node("Constraints", access_node, range_node)

    composition_node = None
    if composition is not None:
        composition_node = Node(
            "Composition", Node("Concatenation", *[Node("Register", text=r) for r in composition])
        )

    formatting = None
    if vf is not None:
        parts = []
        if "tf" in vf or "rf" in vf:
            parts.append(
                Node(
                    "ValueTransformation",
                    statement_element("TransformationFormulae", vf.get("tf")),
                    statement_element("ReverseFormulae", vf.get("rf")),
                )
            )
        if "target" in vf:
            parts.append(
                Node(
                    "TypeConversion",
                    Node("SourceType", text=vf["source"]) if "source" in vf else None,
                    Node("TargetType", text=vf["target"]),
                )
            )
        if "enum" in vf:
            associations = [
                Node(
                    "Association",
                    Node("Value", text=str(value)) if value is not None else None,
                    Node("Representation", text=text),
                )
                for value, text in vf["enum"]
            ]
            parts.append(Node("ComplexRepresentation", Node("Enumeration", *associations)))
        elif "dec" in vf:
            potentiation = (
                Node("SimplePotentiation", Node("Exponent", text=vf["dec"])) if vf["dec"] is not None else None
            )
            parts.append(Node("ComplexRepresentation", Node("DecimalFormatting", potentiation)))
        elif vf.get("plain"):
            parts.append(Node("ComplexRepresentation"))
        if "prefix" in vf or "suffix" in vf:
            parts.append(
                Node(
                    "AffixAppend",
                    Node("Prefix", text=vf.get("prefix", "")),
                    Node("Suffix", text=vf.get("suffix", "")),
                )
            )
        formatting = Node("VisualFormatting", *parts)

    if kind == "phys":
        return Node("Register", info, dependency, constraints, formatting)
    return Node("Register", info, dependency, constraints, composition_node, formatting)


def device_document(
    version,
    identification,
    about,
    password,
    physical,
    virtual,
    identification_registers,
    address_register,
    protection_registers,
    communication,
):
    """identification: dict with id, version, firmware, optional hardware and font."""
    ident = Node(
        "Identification",
        Node("DeviceIdentifier", text=str(identification["id"])),
        Node("Version", text=str(identification["version"])),
        Node("FirmwareVersion", text=str(identification["firmware"])),
        Node("HardwareVersion", text=str(identification["hardware"])) if "hardware" in identification else None,
        Node("SpecialFontName", text=identification["font"]) if "font" in identification else None,
    )
    about_node = Node(
        "About",
        Node("ProductName", text=about[0]),
        Node("ComercialName", text=about[1]),
        Node("Description", text=about[2]),
    )
    protection = Node("Protection", Node("DefaultPassword", text=password))
    registers = Node(
        "Registers",
        Node("PhysicalRegisters", *physical),
        Node("VirtualRegisters", *virtual) if virtual else None,
        Node(
            "ConfigurationRegisters",
            Node(
                "IdentificationRegisters",
                Node("DeviceIdentifier", text=identification_registers[0]),
                Node("HardwareVersion", text=identification_registers[1]),
                Node("FirmwareVersion", text=identification_registers[2]),
            ),
            Node("CommunicationRegisters", Node("Address", text=address_register)),
            Node(
                "ProtectionRegisters",
                Node("Autentication", text=protection_registers[0]),
                Node("Personalization", text=protection_registers[1]),
            ),
        ),
    )
    serial = Node(
        "Serial",
        Node("BaudRate", *[Node("Value", text=str(b)) for b in communication["baud"]]),
        Node("DataBits", *[Node("Value", text=str(b)) for b in communication["databits"]]),
        Node("Parity", *[Node("Value", text=p) for p in communication["parity"]]),
        Node("StopBits", *[Node("Value", text=str(s)) for s in communication["stopbits"]]),
    )
    protocol = Node(
        "ModbusRTU",
        Node("AllowsMultipleWrite", text=communication["multiwrite"]),
        Node("AllowsMultipleRead", text=communication["multiread"]),
        Node("DefaultWriteCommand", text=str(communication["write"])),
        Node("DefaultReadCommand", text=str(communication["read"])),
    )
    commands = Node("ModbusRTU", *[Node("Command", text=str(c)) for c in communication["commands"]])
    comm = Node(
        "Communication",
        Node("SupportedConfiguration", serial),
        Node("SupportedProtocols", protocol),
        Node("SupportedCommands", commands),
    )
    root = Node("Device", ident, about_node, protection, registers, comm, attrs={"version": str(version)})
    return document(root)


def interface_document(version, interface_version, numbers, categories, order=None, monitoring=None):
    """numbers: (id, version, hardware, firmware).
    categories: list of (uid, name, description, screens) with screens a list
    of (uid, name, description, registers). monitoring: (interval, registers)."""
    ident = Node(
        "Identification",
        Node("Version", text=str(interface_version)),
        Node(
            "DeviceIdentification",
            Node("DeviceIdentifier", text=str(numbers[0])),
            Node("DeviceVersion", text=str(numbers[1])),
            Node("DeviceHardwareVersion", text=str(numbers[2])),
            Node("DeviceFirmwareVersion", text=str(numbers[3])),
        ),
    )
    category_nodes = []
    for uid, name, description, screens in categories:
        screen_nodes = [
            Node(
                "Screen",
                Node(
                    "ScreenInformation",
                    Node("UniqueIdentifier", text=s_uid),
                    Node("ExpandedName", text=s_name),
                    Node("Description", text=s_description),
                ),
                Node("Registers", *[Node("Register", text=r) for r in s_registers]),
            )
            for s_uid, s_name, s_description, s_registers in screens
        ]
        category_nodes.append(
            Node(
                "Category",
                Node(
                    "CategoryInformation",
                    Node("UniqueIdentifier", text=uid),
                    Node("ExpandedName", text=name),
                    Node("Description", text=description),
                ),
                Node("Screens", *screen_nodes),
            )
        )
    order_node = Node("Order", *[Node("Category", text=c) for c in order]) if order else None
    monitoring_node = None
    if monitoring is not None:
        monitoring_node = Node(
            "Monitoring",
            Node("RefreshInterval", text=str(monitoring[0])),
            Node("Registers", *[Node("Register", text=r) for r in monitoring[1]]),
        )
    root = Node(
        "Interface",
        ident,
        Node("Categories", *category_nodes),
        order_node,
        monitoring_node,
        attrs={"version": str(version)},
    )
    return document(root)


# --------------------------------------------------------------------------
# Shared vocabulary of the Kelda instruments
# --------------------------------------------------------------------------

INPUT_TYPES = [
    "J", "K", "T", "E", "N", "R", "S", "B", "Pt100",
    "4-20 mA", "0-20 mA", "0-5 V", "0-10 V", "0-50 mV",
]  # fmt: skip
DECIMAL_POINTS = [(0, "0000"), (1, "000.0"), (2, "00.00"), (3, "0.000")]
OFF_ON = [(0, "Desligado"), (1, "Ligado")]
BAUD_RATES = [1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200]

RO = {"w": "FALSE", "d": "TRUE", "dyn": "FALSE"}
RO_DYNAMIC = {"w": "FALSE", "d": "TRUE", "dyn": "TRUE"}
HIDDEN_DYNAMIC = {"w": "FALSE", "d": "FALSE", "dyn": "TRUE"}


def enumerated(values):
    return {"target": "int", "enum": list(values)}


# --------------------------------------------------------------------------
# KM-800 Multichannel Indicator
# --------------------------------------------------------------------------

DEVICE_ID = 800
DESCRIPTION_VERSION = 1
FIRMWARE = 101
HARDWARE = 100
PASSWORD = "1357"
CHANNELS = 8
ALARMS = 16
CHANNEL_BASE = 100  # channel n starts at 100 + 20 * (n - 1)
CHANNEL_STRIDE = 20
ALARM_BASE = 300  # alarm k starts at 300 + 5 * (k - 1)
ALARM_STRIDE = 5

CHANNEL_MODES = [(0, "Medir e totalizar"), (1, "Somente medir"), (2, "Desligado")]
TOTAL_UNITS = [(None, "L"), (None, "m³"), (None, "kg"), (None, "t")]  # by position
TOTAL_BASES = [(0, "por segundo"), (1, "por minuto"), (2, "por hora")]
ALARM_FUNCTIONS = [(0, "Desligado"), (1, "Baixo"), (2, "Alto"), (3, "Sensor aberto")]
CHANNEL_CHOICES = [(n - 1, f"Canal {n}") for n in range(1, CHANNELS + 1)]


def ch(n, suffix):
    return f"HR_C{n}{suffix}"


def channel_registers(n):
    """The twenty physical registers of input channel n (1-based)."""
    a = CHANNEL_BASE + CHANNEL_STRIDE * (n - 1)
    first = n == 1
    measuring = f"{ch(n, 'MD')} <= 1"
    totalizing = f"{ch(n, 'MD')} = 0"
    regs = []

    # Process value and its peak memories.
    regs.append(
        register(
            "phys", ch(n, "PV"), a + 0, f"C{n}PV", f"Valor do canal {n}",
            f"Valor medido do canal {n}, com o ponto decimal do display.",
            base=None if first else ch(1, "PV"),
            access={"w": "FALSE", "d": measuring, "dyn": "TRUE"},
            rng=(-1999, 9999) if first else None,
            vf={"target": "double", "dec": "HR_DPPO"} if first else None,
        )
    )
    regs.append(
        register(
            "phys", ch(n, "MX"), a + 1, f"C{n}MX", f"Máximo do canal {n}",
            f"Maior valor do canal {n} desde que as memórias foram apagadas.",
            base=ch(n, "PV"),
        )
    )
    regs.append(
        register(
            "phys", ch(n, "MN"), a + 2, f"C{n}MN", f"Mínimo do canal {n}",
            f"Menor valor do canal {n} desde que as memórias foram apagadas.",
            base=ch(n, "PV"),
        )
    )

    # Channel mode and input type.
    regs.append(
        register(
            "phys", ch(n, "MD"), a + 3, f"C{n}MD", f"Modo do canal {n}",
            "Medir e totalizar, somente medir, ou desligar o canal.",
            base=None if first else ch(1, "MD"),
            rng=(0, 2) if first else None,
            vf=enumerated(CHANNEL_MODES) if first else None,
        )
    )
    regs.append(
        register(
            "phys", ch(n, "TY"), a + 4, f"C{n}TY", f"Tipo de entrada do canal {n}",
            f"Sensor ou sinal ligado ao canal {n}.",
            base=None if first else ch(1, "TY"),
            confirm=f"Alterar o tipo de entrada do canal {n} reinicia a sua escala e o offset. Continuar?",
            after=[ch(n, "LL"), ch(n, "HL"), ch(n, "OF"), ch(n, "PV"), ch(n, "MX"), ch(n, "MN")],
            access={"d": measuring},
            rng=(0, len(INPUT_TYPES) - 1) if first else None,
            vf=enumerated(enumerate(INPUT_TYPES)) if first else None,
        )
    )

    # Scale of linear inputs.
    linear = f"{measuring} & {ch(n, 'TY')} >= 9"
    regs.append(
        register(
            "phys", ch(n, "LL"), a + 5, f"C{n}LL", f"Início de escala do canal {n}",
            "Valor exibido com o menor sinal de uma entrada linear.",
            access={"d": linear},
            rng=(-1999, f"VALUE <= {ch(n, 'HL')}"),
            vf={"target": "int", "dec": "HR_DPPO"},
        )
    )
    regs.append(
        register(
            "phys", ch(n, "HL"), a + 6, f"C{n}HL", f"Fim de escala do canal {n}",
            "Valor exibido com o maior sinal de uma entrada linear.",
            base=ch(n, "LL"),
            rng=(f"VALUE >= {ch(n, 'LL')}", 9999),
        )
    )

    # Offset (stored with a bias of 1000) and filter (steps of 0.5 s).
    regs.append(
        register(
            "phys", ch(n, "OF"), a + 7, f"C{n}OF", f"Offset do canal {n}",
            "Somado ao valor medido. O equipamento o armazena com um deslocamento de 1000.",
            access={"d": measuring},
            rng=(0, 2000),
            vf={"tf": "VALUE - 1000", "rf": "VALUE + 1000", "target": "int", "dec": "HR_DPPO"},
        )
    )
    regs.append(
        register(
            "phys", ch(n, "FL"), a + 8, f"C{n}FL", f"Filtro do canal {n}",
            "Constante de tempo do filtro da entrada, em passos de 0.5 s.",
            base=None if first else ch(1, "FL"),
            access={"d": measuring},
            rng=(0, 20) if first else None,
            vf={"tf": "VALUE * 5", "rf": "VALUE / 5", "target": "int", "dec": "1", "suffix": " s"}
            if first
            else None,
        )
    )

    # Cold-junction compensation (thermocouples) and square root (current inputs).
    regs.append(
        register(
            "phys", ch(n, "CJ"), a + 9, f"C{n}CJ", f"Junta fria do canal {n}",
            "Compensação da junta fria; somente entradas de termopar.",
            access={
                "d": IF(
                    measuring,
                    SW(ch(n, "TY"), [("8", "FALSE")], E(f"{ch(n, 'TY')} < 8")),
                    "FALSE",
                )
            },
            rng=(0, 1),
            vf=enumerated(OFF_ON),
        )
    )
    regs.append(
        register(
            "phys", ch(n, "SQ"), a + 10, f"C{n}SQ", f"Raiz quadrada do canal {n}",
            "Extração de raiz quadrada de um sinal 4-20 mA ou 0-20 mA.",
            base=ch(n, "CJ"),
            access={"d": f"{measuring} & ({ch(n, 'TY')} = 9 | {ch(n, 'TY')} = 10)"},
        )
    )

    # Total: two groups of four decimal digits, composed by VR_CnTOT.
    regs.append(
        register(
            "phys", ch(n, "TL"), a + 11, f"C{n}TL", f"Total do canal {n}, dígitos 1-4",
            "Quatro dígitos decimais menos significativos do total.",
            access=HIDDEN_DYNAMIC,
            rng=(0, 9999),
        )
    )
    regs.append(
        register(
            "phys", ch(n, "TH"), a + 12, f"C{n}TH", f"Total do canal {n}, dígitos 5-8",
            "Quatro dígitos decimais mais significativos do total.",
            base=ch(n, "TL"),
        )
    )
    regs.append(
        register(
            "phys", ch(n, "TB"), a + 13, f"C{n}TB", f"Base de tempo do totalizador do canal {n}",
            "Unidade de tempo da vazão medida.",
            base=None if first else ch(1, "TB"),
            access={"d": totalizing},
            rng=(0, 2) if first else None,
            vf=enumerated(TOTAL_BASES) if first else None,
        )
    )
    regs.append(
        register(
            "phys", ch(n, "TU"), a + 14, f"C{n}TU", f"Unidade do total do canal {n}",
            "Unidade exibida com o total.",
            base=None if first else ch(1, "TU"),
            access={"d": totalizing},
            rng=(0, 3) if first else None,
            vf=enumerated(TOTAL_UNITS) if first else None,
        )
    )
    regs.append(
        register(
            "phys", ch(n, "TR"), a + 15, f"C{n}TR", f"Zerar total do canal {n}",
            "Gravar Zerar apaga o total e o total líquido do canal.",
            confirm=f"Zerar o total e o total líquido do canal {n}?",
            after=[ch(n, "TL"), ch(n, "TH"), ch(n, "NL"), ch(n, "NM"), ch(n, "NH"), ch(n, "TR")],
            access={"d": totalizing},
            rng=(0, 1),
            vf=enumerated([(0, "Não"), (1, "Zerar")]),
        )
    )

    # Net total: three groups of four decimal digits, sign and digit count in
    # the highest group, composed by VR_CnNET.
    regs.append(
        register(
            "phys", ch(n, "NL"), a + 16, f"C{n}NL", f"Total líquido do canal {n}, dígitos 1-4",
            "Quatro dígitos decimais menos significativos do total líquido.",
            access=HIDDEN_DYNAMIC,
            rng=(0, 9999),
        )
    )
    regs.append(
        register(
            "phys", ch(n, "NM"), a + 17, f"C{n}NM", f"Total líquido do canal {n}, dígitos 5-8",
            "Quatro dígitos decimais intermediários do total líquido.",
            base=ch(n, "NL"),
        )
    )
    regs.append(
        register(
            "phys", ch(n, "NH"), a + 18, f"C{n}NH", f"Total líquido do canal {n}, sinal e dígitos 9-10",
            "Dígito do milhar 1 para um total líquido negativo, dígito da centena o número de dígitos, depois os dígitos 9 e 10.",
            base=ch(n, "NL"),
            rng=(0, 1999),
        )
    )
    regs.append(
        register(
            "phys", ch(n, "TD"), a + 19, f"C{n}TD", f"Decimais do total do canal {n}",
            "Número de casas decimais exibidas no total.",
            base=None if first else ch(1, "TD"),
            access={"d": totalizing},
            rng=(0, 3) if first else None,
            vf=enumerated(DECIMAL_POINTS) if first else None,
        )
    )
    return regs


def channel_virtual(n):
    totalizing = f"{ch(n, 'MD')} = 0"
    return [
        register(
            "virt", f"VR_C{n}TOT", mnemonic=f"C{n}TT", name=f"Total do canal {n}",
            description="Total do canal, oito dígitos decimais.",
            access={"w": "FALSE", "d": totalizing, "dyn": "TRUE"},
            rng=(0, 99999999),
            composition=[ch(n, "TL"), ch(n, "TH")],
            # The guard keeps the exponent small even before the decimals are read.
            vf={"target": "int", "dec": f"MIN(MAX({ch(n, 'TD')}, 0), 3)"},
        ),
        register(
            "virt", f"VR_C{n}NET", mnemonic=f"C{n}NT", name=f"Total líquido do canal {n}",
            description="Total líquido do canal com sinal, até dez dígitos.",
            base=None if n == 1 else "VR_C1NET",
            access={"w": "FALSE", "d": totalizing, "dyn": "TRUE"},
            composition=[ch(n, "NL"), ch(n, "NM"), ch(n, "NH")],
            vf={"target": "BCD2"} if n == 1 else None,
        ),
    ]


def alarm_registers(k):
    a = ALARM_BASE + ALARM_STRIDE * (k - 1)
    first = k == 1
    fn = f"HR_A{k}FN"
    active = f"{fn} = 1 | {fn} = 2"
    return [
        register(
            "phys", fn, a + 0, f"A{k}FN", f"Função do alarme {k}",
            "Desligado, limite baixo ou alto, ou sensor aberto do canal observado.",
            base=None if first else "HR_A1FN",
            rng=(0, 3) if first else None,
            vf=enumerated(ALARM_FUNCTIONS) if first else None,
        ),
        register(
            "phys", f"HR_A{k}CH", a + 1, f"A{k}CH", f"Canal do alarme {k}",
            "Canal de entrada observado pelo alarme.",
            base=None if first else "HR_A1CH",
            access={"d": f"{fn} <> 0"},
            rng=(0, CHANNELS - 1) if first else None,
            vf=enumerated(CHANNEL_CHOICES) if first else None,
        ),
        register(
            "phys", f"HR_A{k}SP", a + 2, f"A{k}SP", f"Setpoint do alarme {k}",
            "Valor em que o alarme dispara.",
            base=None if first else "HR_A1SP",
            access={"d": SW(fn, [("1", "TRUE"), ("2", "TRUE")], "FALSE")},
            rng=(-1999, 9999) if first else None,
            vf={"target": "int", "dec": "HR_DPPO"} if first else None,
        ),
        register(
            "phys", f"HR_A{k}HY", a + 3, f"A{k}HY", f"Histerese do alarme {k}",
            "Distância do setpoint em que o alarme se desfaz.",
            base=None if first else "HR_A1HY",
            access={"d": active},
            rng=(0, 500) if first else None,
            vf={"target": "int", "dec": "HR_DPPO"} if first else None,
        ),
        register(
            "phys", f"HR_A{k}DL", a + 4, f"A{k}DL", f"Atraso do alarme {k}",
            "Tempo que a condição deve durar antes de o alarme disparar.",
            base=None if first else "HR_A1DL",
            access={"d": f"{fn} <> 0"},
            rng=(0, 999) if first else None,
            vf={"target": "int", "suffix": " s"} if first else None,
        ),
    ]


def km800_registers():
    phys = []
    add = phys.append
    # Identification and information.
    add(register("phys", "HR_ID", 0, "ID", "Identificador do equipamento", "Número do modelo do equipamento.",
                 access=RO, rng=(DEVICE_ID, DEVICE_ID)))
    add(register("phys", "HR_VERSAO_SW", 1, "VSW", "Versão de firmware", "Versão do firmware do equipamento.",
                 access=RO, rng=(FIRMWARE, FIRMWARE)))
    add(register("phys", "HR_VERSAO_HW", 2, "VHW", "Versão de hardware", "Versão da placa de circuito do equipamento.",
                 access=RO, rng=(HARDWARE, HARDWARE)))
    add(register("phys", "HR_SN", 3, "SN", "Número de série", "Número de série do equipamento.",
                 access=RO, rng=(0, 32767), vf={"target": "hexadecimal"}))
    add(register("phys", "HR_CALD", 4, "CALD", "Data de calibração",
                 "Ano e semana da calibração de fábrica (AASS), em código BCD.",
                 access=RO, rng=(0, 39321), vf={"target": "BCD"}))
    add(register("phys", "HR_MFWK", 5, "MFWK", "Semana de fabricação", "Semana de fabricação.",
                 access={"w": "FALSE", "d": "FALSE", "dyn": "FALSE"}, rng=(1, 53)))
    add(register("phys", "HR_MFYR", 6, "MFYR", "Ano de fabricação", "Ano de fabricação.",
                 base="HR_MFWK", rng=(2000, 2099)))
    add(register("phys", "HR_DIST", 7, "DIST", "Entradas digitais",
                 "Estado das entradas digitais, bit 0 para a entrada 1.",
                 access=RO_DYNAMIC, rng=(0, 255), vf={"target": "binary"}))
    add(register("phys", "HR_ALST", 8, "ALST", "Alarmes 1 a 8",
                 "Estado dos alarmes 1 a 8, bit 0 para o alarme 1.",
                 access=RO_DYNAMIC, rng=(0, 255), vf={"target": "bin"}))
    add(register("phys", "HR_ALS2", 9, "ALS2", "Alarmes 9 a 16",
                 "Estado dos alarmes 9 a 16, bit 0 para o alarme 9.", base="HR_ALST"))
    add(register("phys", "HR_EVCT", 10, "EVCT", "Contador de eventos",
                 "Número de eventos registrados, em código BCD com nibbles de sinal e de estouro.",
                 access=RO_DYNAMIC, rng=(0, 39321), vf={"target": "BCD1"}))
    add(register("phys", "HR_MRST", 11, "MRST", "Apagar memórias de pico",
                 "Gravar Apagar zera o máximo e o mínimo de todos os canais.",
                 confirm="Apagar as memórias de máximo e mínimo de todos os canais?",
                 after=("interval", CHANNEL_BASE, CHANNEL_BASE + CHANNEL_STRIDE * CHANNELS - 1),
                 rng=(0, 1), vf=enumerated([(0, "Não"), (1, "Apagar")])))

    # Display.
    add(register("phys", "HR_DPPO", 20, "DPPO", "Ponto decimal",
                 "Número de casas decimais dos valores dos canais, das escalas e dos setpoints dos alarmes.",
                 rng=(0, 3), vf=enumerated(DECIMAL_POINTS)))
    add(register("phys", "HR_UNIT", 21, "UNIT", "Unidade de temperatura",
                 "Unidade das entradas de temperatura.",
                 after=("interval", CHANNEL_BASE, CHANNEL_BASE + CHANNEL_STRIDE * CHANNELS - 1),
                 rng=(0, 1), vf=enumerated([(0, "°C"), (1, "°F")])))
    add(register("phys", "HR_BRIG", 22, "BRIG", "Brilho do display", "Nível de brilho de 1 a 5.",
                 rng=(0, 4), vf={"tf": "VALUE + 1", "rf": "VALUE - 1", "target": "integer"}))
    add(register("phys", "HR_SCRL", 23, "SCRL", "Tempo de rolagem",
                 "Tempo que cada canal fica no display; 0 mantém o canal escolhido.",
                 rng=(0, 60), vf={"target": "int", "suffix": " s"}))
    add(register("phys", "HR_CHSH", 24, "CHSH", "Canais exibidos",
                 "Máscara dos canais que o display percorre, bit 0 para o canal 1.",
                 rng=(0, 255), vf={"target": "hexa", "prefix": "0x"}))
    add(register("phys", "HR_KEYL", 25, "KEYL", "Bloqueio do teclado", "Bloqueia as teclas frontais.",
                 rng=(0, 1), vf=enumerated(OFF_ON)))

    for n in range(1, CHANNELS + 1):
        phys.extend(channel_registers(n))
    for k in range(1, ALARMS + 1):
        phys.extend(alarm_registers(k))

    # Retransmission outputs.
    add(register("phys", "HR_OU1C", 400, "OU1C", "Origem da saída 1", "Canal retransmitido pela saída 1.",
                 rng=(0, CHANNELS - 1), vf=enumerated(CHANNEL_CHOICES)))
    add(register("phys", "HR_OUMD", 401, "OUMD", "Sinal da saída 1", "Sinal elétrico da saída 1.",
                 rng=(0, 2), vf=enumerated([(0, "4-20 mA"), (1, "0-20 mA"), (2, "0-10 V")])))
    add(register("phys", "HR_OULL", 402, "OULL", "Limite inferior da saída 1", "Menor saída, em porcentagem da faixa.",
                 rng=(0, "VALUE <= HR_OUHL"), vf={"target": "int", "dec": "1", "suffix": " %"}))
    add(register("phys", "HR_OUHL", 403, "OUHL", "Limite superior da saída 1",
                 "Maior saída, em porcentagem da faixa.", base="HR_OULL", rng=("VALUE >= HR_OULL", 1000)))
    add(register("phys", "HR_OU2C", 404, "OU2C", "Origem da saída 2", "Canal retransmitido pela saída 2.",
                 base="HR_OU1C"))
    add(register("phys", "HR_OU2M", 405, "OU2M", "Sinal da saída 2", "Sinal elétrico da saída 2.",
                 base="HR_OUMD"))
    add(register("phys", "HR_OULL2", 406, "OLL2", "Limite inferior da saída 2", "Menor saída, em porcentagem da faixa.",
                 base="HR_OULL", rng=(0, "VALUE <= HR_OUHL2")))
    add(register("phys", "HR_OUHL2", 407, "OHL2", "Limite superior da saída 2",
                 "Maior saída, em porcentagem da faixa.", base="HR_OULL2", rng=("VALUE >= HR_OULL2", 1000)))
    add(register("phys", "HR_OUT1", 408, "OUT1", "Valor da saída 1", "Valor atual da saída 1.",
                 access=RO_DYNAMIC, rng=(0, 1000), vf={"target": "int", "dec": "1", "suffix": " %"}))
    add(register("phys", "HR_OUT2", 409, "OUT2", "Valor da saída 2", "Valor atual da saída 2.", base="HR_OUT1"))

    # Data logging.
    logging_on = "HR_LGEN = 1"
    add(register("phys", "HR_LGEN", 420, "LGEN", "Gravação de registros", "Inicia e para o registrador de dados.",
                 rng=(0, 1), vf=enumerated(OFF_ON)))
    add(register("phys", "HR_LGIN", 421, "LGIN", "Intervalo de gravação",
                 "Tempo entre dois registros; só pode ser alterado com a gravação desligada.",
                 access={"w": "HR_LGEN = 0", "d": "TRUE"}, rng=(1, 3600), vf={"target": "int", "suffix": " s"}))
    add(register("phys", "HR_LGMD", 422, "LGMD", "Modo de gravação", "O que o registrador faz quando sua memória está cheia.",
                 access={"d": logging_on}, rng=(0, 2),
                 vf=enumerated([(0, "Contínuo"), (1, "Somente em alarme"), (2, "Preencher e parar")])))
    add(register("phys", "HR_LGUS", 423, "LGUS", "Memória do registrador usada", "Parcela da memória do registrador em uso.",
                 access=RO_DYNAMIC, rng=(0, 1000), vf={"target": "int", "dec": "1", "suffix": " %"}))
    add(register("phys", "HR_LGCL", 424, "LGCL", "Apagar registros", "Gravar Apagar apaga todos os registros.",
                 confirm="Apagar todos os registros do registrador de dados?",
                 after=("interval", 423, 427),
                 rng=(0, 1), vf=enumerated([(0, "Não"), (1, "Apagar")])))
    add(register("phys", "HR_LGRL", 426, "LGRL", "Registros, dígitos 1-4", "Quatro dígitos menos significativos da contagem de registros.",
                 access=HIDDEN_DYNAMIC, rng=(0, 9999)))
    add(register("phys", "HR_LGRH", 427, "LGRH", "Registros, dígitos 5-8", "Quatro dígitos mais significativos da contagem de registros.",
                 base="HR_LGRL"))

    # Communication.
    add(register("phys", "HR_ADDR", 440, "ADDR", "Endereço Modbus", "Endereço do equipamento no barramento RS-485.",
                 confirm="O equipamento responderá somente no novo endereço. Continuar?", rng=(1, 247)))
    add(register("phys", "HR_BAUD", 441, "BAUD", "Velocidade", "Velocidade da porta RS-485.",
                 confirm="Alterar os parâmetros seriais interrompe a comunicação até que o programa use os mesmos parâmetros. Continuar?",
                 rng=(0, 7), vf=enumerated((i, str(b)) for i, b in enumerate(BAUD_RATES))))
    add(register("phys", "HR_PRTY", 442, "PRTY", "Paridade", "Paridade da porta RS-485.",
                 base="HR_BAUD", rng=(0, 2), vf=enumerated([(0, "Nenhuma"), (1, "Impar"), (2, "Par")])))
    add(register("phys", "HR_RDLY", 443, "RDLY", "Atraso de resposta", "Pausa antes de o equipamento responder.",
                 rng=(0, 100), vf={"target": "int", "suffix": " ms"}))

    # Protection.
    add(register("phys", "HR_PASS", 450, "PASS", "Senha de acesso",
                 "Senha pedida antes da gravação de parâmetros.", rng=(0, 9999)))
    add(register("phys", "HR_PASC", 451, "PASC", "Nova senha de acesso",
                 "Gravar este parâmetro altera a senha de acesso do equipamento.",
                 base="HR_PASS", confirm="Alterar a senha de acesso do equipamento?"))
    add(register("phys", "HR_RSET", 452, "RSET", "Configuração de fábrica",
                 "Gravar Restaurar devolve todos os parâmetros ao valor de fábrica.",
                 confirm="Todos os parâmetros voltam ao valor de fábrica. Continuar?",
                 after=("interval", 20, 443),
                 rng=(0, 1), vf=enumerated([(0, "Não"), (1, "Restaurar")])))

    virt = []
    for n in range(1, CHANNELS + 1):
        virt.extend(channel_virtual(n))
    virt.append(register("virt", "VR_MFDT", mnemonic="MFDT", name="Data de fabricação",
                         description="Ano e semana de fabricação (AAAA00SS).",
                         access=RO, composition=["HR_MFWK", "HR_MFYR"], vf={"target": "int"}))
    virt.append(register("virt", "VR_LGREC", mnemonic="LGRC", name="Registros gravados",
                         description="Número de registros na memória do registrador.",
                         access=RO_DYNAMIC, composition=["HR_LGRL", "HR_LGRH"], vf={"target": "int"}))
    return phys, virt


def km800_interface():
    overview = (
        ["HR_DPPO"]
        + [ch(n, "PV") for n in range(1, CHANNELS + 1)]
        + [f"VR_C{n}TOT" for n in range(1, CHANNELS + 1)]
        + [f"VR_C{n}NET" for n in range(1, CHANNELS + 1)]
        + ["HR_ALST", "HR_ALS2", "HR_DIST"]
    )
    channel_screens = [
        (
            f"SCR_INPUT_{n}", f"Canal {n}", f"Parâmetros de entrada do canal {n}.",
            [ch(n, s) for s in ("MD", "TY", "LL", "HL", "OF", "FL", "CJ", "SQ")],
        )
        for n in range(1, CHANNELS + 1)
    ]

    def totals(first, last):
        regs = []
        for n in range(first, last + 1):
            regs += [f"VR_C{n}TOT", f"VR_C{n}NET", ch(n, "TB"), ch(n, "TU"), ch(n, "TD"), ch(n, "TR")]
        return regs

    def alarms(first, last):
        regs = []
        for k in range(first, last + 1):
            regs += [f"HR_A{k}{s}" for s in ("FN", "CH", "SP", "HY", "DL")]
        return regs

    memories = [r for n in range(1, CHANNELS + 1) for r in (ch(n, "MX"), ch(n, "MN"))] + ["HR_MRST"]
    categories = [
        ("CAT_OVERVIEW", "Visão geral", "Valores de todos os canais num relance.", [
            ("SCR_OVERVIEW", "Valores de processo", "Valores, totais e estados dos alarmes.", overview),
        ]),
        ("CAT_DISPLAY", "Display", "Parâmetros do painel frontal.", [
            ("SCR_DISPLAY", "Display", "Ponto decimal, unidade e comportamento do display.",
             ["HR_DPPO", "HR_UNIT", "HR_BRIG", "HR_SCRL", "HR_CHSH", "HR_KEYL"]),
        ]),
        ("CAT_INPUTS", "Entradas", "Canais de entrada.", channel_screens),
        ("CAT_TOTALS", "Totalizadores", "Totais e totais líquidos dos canais.", [
            ("SCR_TOTALS_A", "Canais 1 a 4", "Totalizadores dos canais 1 a 4.", totals(1, 4)),
            ("SCR_TOTALS_B", "Canais 5 a 8", "Totalizadores dos canais 5 a 8.", totals(5, 8)),
        ]),
        ("CAT_MEMORY", "Memórias de pico", "Maiores e menores valores.", [
            ("SCR_MEMORY", "Memórias de pico", "Máximo e mínimo de todos os canais.", memories),
        ]),
        ("CAT_ALARMS", "Alarmes", "Dezesseis alarmes configuráveis.", [
            ("SCR_ALARMS_A", "Alarmes 1 a 4", "Alarmes 1 a 4.", alarms(1, 4)),
            ("SCR_ALARMS_B", "Alarmes 5 a 8", "Alarmes 5 a 8.", alarms(5, 8)),
            ("SCR_ALARMS_C", "Alarmes 9 a 12", "Alarmes 9 a 12.", alarms(9, 12)),
            ("SCR_ALARMS_D", "Alarmes 13 a 16", "Alarmes 13 a 16.", alarms(13, 16)),
        ]),
        ("CAT_OUTPUTS", "Retransmissão", "Saídas analógicas.", [
            ("SCR_OUTPUT_1", "Saída 1", "Saída de retransmissão 1.",
             ["HR_OU1C", "HR_OUMD", "HR_OULL", "HR_OUHL", "HR_OUT1"]),
            ("SCR_OUTPUT_2", "Saída 2", "Saída de retransmissão 2.",
             ["HR_OU2C", "HR_OU2M", "HR_OULL2", "HR_OUHL2", "HR_OUT2"]),
        ]),
        ("CAT_LOGGING", "Registrador de dados", "Registrador de dados interno.", [
            ("SCR_LOGGING", "Registrador de dados", "Parâmetros e memória do registrador.",
             ["HR_LGEN", "HR_LGIN", "HR_LGMD", "HR_LGUS", "VR_LGREC", "HR_LGCL"]),
        ]),
        ("CAT_COMMUNICATION", "Comunicação", "Porta RS-485.", [
            ("SCR_SERIAL", "Porta serial", "Endereço e parâmetros seriais.",
             ["HR_ADDR", "HR_BAUD", "HR_PRTY", "HR_RDLY"]),
        ]),
        ("CAT_PROTECTION", "Proteção", "Senha e configuração de fábrica.", [
            ("SCR_PASSWORD", "Senha", "Senha de acesso e configuração de fábrica.",
             ["HR_PASS", "HR_PASC", "HR_RSET"]),
        ]),
        ("CAT_INFORMATION", "Informações", "Identificação do equipamento.", [
            ("SCR_IDENTIFICATION", "Identificação", "Modelo, versões e datas.",
             ["HR_ID", "HR_VERSAO_SW", "HR_VERSAO_HW", "HR_SN", "HR_CALD", "VR_MFDT", "HR_EVCT"]),
        ]),
    ]
    order = [c[0] for c in categories]
    monitoring = (
        ["HR_DPPO"]
        + [ch(n, "PV") for n in range(1, CHANNELS + 1)]
        + [f"VR_C{n}TOT" for n in range(1, CHANNELS + 1)]
        + ["HR_ALST", "HR_ALS2", "HR_DIST", "HR_OUT1", "HR_OUT2"]
    )
    return interface_document(
        2, 1, (DEVICE_ID, DESCRIPTION_VERSION, HARDWARE, FIRMWARE), categories, order, (5000, monitoring)
    )


KM800_COMMUNICATION = {
    "baud": BAUD_RATES,
    "databits": [8],
    "parity": ["none", "odd", "even"],
    "stopbits": [1, 2],
    "multiwrite": "true",
    "multiread": "true",
    "write": 16,
    "read": 3,
    "commands": [3, 4, 6, 16, 70, 71],
}


def km800_device():
    phys, virt = km800_registers()
    return device_document(
        6,
        {"id": DEVICE_ID, "version": DESCRIPTION_VERSION, "firmware": FIRMWARE, "hardware": HARDWARE,
         "font": "LiquidCrystalKelda"},
        ("KM-800", "KM-800 Indicador Multicanal",
         "Indicador e totalizador de oito canais com entradas universais, dezesseis alarmes, "
         "duas saídas de retransmissão e registrador de dados."),
        PASSWORD,
        phys,
        virt,
        ("HR_ID", "HR_VERSAO_SW", "HR_VERSAO_HW"),
        "HR_ADDR",
        ("HR_PASS", "HR_PASC"),
        KM800_COMMUNICATION,
    )


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = os.path.join(root, "data", "descriptors")
    if len(sys.argv) > 1:
        folder = sys.argv[1]
    write(os.path.join(folder, "km800_101.kdd"), km800_device())
    write(os.path.join(folder, "km800_101.kid"), km800_interface())


if __name__ == "__main__":
    main()
