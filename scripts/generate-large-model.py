#!/usr/bin/python3
"""Writes the bundled description of the KM-800 Multichannel Indicator.

The KM-800 has eight input channels, sixteen alarms, two retransmission
outputs and a data logger: about 300 registers, most of them repeated per
channel or per alarm. This script holds the model once and writes

    data/descriptors/km800_101.kdd   device description (current format)
    data/descriptors/km800_101.kid   interface description (version 2)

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
OFF_ON = [(0, "Off"), (1, "On")]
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

CHANNEL_MODES = [(0, "Measure and totalize"), (1, "Measure only"), (2, "Off")]
TOTAL_UNITS = [(None, "L"), (None, "m³"), (None, "kg"), (None, "t")]  # by position
TOTAL_BASES = [(0, "per second"), (1, "per minute"), (2, "per hour")]
ALARM_FUNCTIONS = [(0, "Off"), (1, "Low"), (2, "High"), (3, "Sensor break")]
CHANNEL_CHOICES = [(n - 1, f"Channel {n}") for n in range(1, CHANNELS + 1)]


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
            "phys", ch(n, "PV"), a + 0, f"C{n}PV", f"Channel {n} value",
            f"Measured value of channel {n}, with the decimal point of the display.",
            base=None if first else ch(1, "PV"),
            access={"w": "FALSE", "d": measuring, "dyn": "TRUE"},
            rng=(-1999, 9999) if first else None,
            vf={"target": "double", "dec": "HR_DPPO"} if first else None,
        )
    )
    regs.append(
        register(
            "phys", ch(n, "MX"), a + 1, f"C{n}MX", f"Channel {n} maximum",
            f"Highest value of channel {n} since the memories were last cleared.",
            base=ch(n, "PV"),
        )
    )
    regs.append(
        register(
            "phys", ch(n, "MN"), a + 2, f"C{n}MN", f"Channel {n} minimum",
            f"Lowest value of channel {n} since the memories were last cleared.",
            base=ch(n, "PV"),
        )
    )

    # Channel mode and input type.
    regs.append(
        register(
            "phys", ch(n, "MD"), a + 3, f"C{n}MD", f"Channel {n} mode",
            "Measure and totalize, measure only, or switch the channel off.",
            base=None if first else ch(1, "MD"),
            rng=(0, 2) if first else None,
            vf=enumerated(CHANNEL_MODES) if first else None,
        )
    )
    regs.append(
        register(
            "phys", ch(n, "TY"), a + 4, f"C{n}TY", f"Channel {n} input type",
            f"Sensor or signal connected to channel {n}.",
            base=None if first else ch(1, "TY"),
            confirm=f"Changing the input type of channel {n} resets its scale and offset. Continue?",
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
            "phys", ch(n, "LL"), a + 5, f"C{n}LL", f"Channel {n} scale low",
            "Value shown at the lowest signal of a linear input.",
            access={"d": linear},
            rng=(-1999, f"VALUE <= {ch(n, 'HL')}"),
            vf={"target": "int", "dec": "HR_DPPO"},
        )
    )
    regs.append(
        register(
            "phys", ch(n, "HL"), a + 6, f"C{n}HL", f"Channel {n} scale high",
            "Value shown at the highest signal of a linear input.",
            base=ch(n, "LL"),
            rng=(f"VALUE >= {ch(n, 'LL')}", 9999),
        )
    )

    # Offset (stored with a bias of 1000) and filter (steps of 0.5 s).
    regs.append(
        register(
            "phys", ch(n, "OF"), a + 7, f"C{n}OF", f"Channel {n} offset",
            "Added to the measured value. The instrument stores it with a bias of 1000.",
            access={"d": measuring},
            rng=(0, 2000),
            vf={"tf": "VALUE - 1000", "rf": "VALUE + 1000", "target": "int", "dec": "HR_DPPO"},
        )
    )
    regs.append(
        register(
            "phys", ch(n, "FL"), a + 8, f"C{n}FL", f"Channel {n} filter",
            "Time constant of the input filter, in steps of 0.5 s.",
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
            "phys", ch(n, "CJ"), a + 9, f"C{n}CJ", f"Channel {n} cold junction",
            "Compensation of the cold junction; thermocouple inputs only.",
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
            "phys", ch(n, "SQ"), a + 10, f"C{n}SQ", f"Channel {n} square root",
            "Square-root extraction of a 4-20 mA or 0-20 mA signal.",
            base=ch(n, "CJ"),
            access={"d": f"{measuring} & ({ch(n, 'TY')} = 9 | {ch(n, 'TY')} = 10)"},
        )
    )

    # Total: two groups of four decimal digits, composed by VR_CnTOT.
    regs.append(
        register(
            "phys", ch(n, "TL"), a + 11, f"C{n}TL", f"Channel {n} total, digits 1-4",
            "Lowest four decimal digits of the total.",
            access=HIDDEN_DYNAMIC,
            rng=(0, 9999),
        )
    )
    regs.append(
        register(
            "phys", ch(n, "TH"), a + 12, f"C{n}TH", f"Channel {n} total, digits 5-8",
            "Highest four decimal digits of the total.",
            base=ch(n, "TL"),
        )
    )
    regs.append(
        register(
            "phys", ch(n, "TB"), a + 13, f"C{n}TB", f"Channel {n} totalizer time base",
            "Time unit of the measured flow.",
            base=None if first else ch(1, "TB"),
            access={"d": totalizing},
            rng=(0, 2) if first else None,
            vf=enumerated(TOTAL_BASES) if first else None,
        )
    )
    regs.append(
        register(
            "phys", ch(n, "TU"), a + 14, f"C{n}TU", f"Channel {n} total unit",
            "Unit shown with the total.",
            base=None if first else ch(1, "TU"),
            access={"d": totalizing},
            rng=(0, 3) if first else None,
            vf=enumerated(TOTAL_UNITS) if first else None,
        )
    )
    regs.append(
        register(
            "phys", ch(n, "TR"), a + 15, f"C{n}TR", f"Channel {n} total reset",
            "Writing Reset clears the total and the net total of the channel.",
            confirm=f"Clear the total and the net total of channel {n}?",
            after=[ch(n, "TL"), ch(n, "TH"), ch(n, "NL"), ch(n, "NM"), ch(n, "NH"), ch(n, "TR")],
            access={"d": totalizing},
            rng=(0, 1),
            vf=enumerated([(0, "No"), (1, "Reset")]),
        )
    )

    # Net total: three groups of four decimal digits, sign and digit count in
    # the highest group, composed by VR_CnNET.
    regs.append(
        register(
            "phys", ch(n, "NL"), a + 16, f"C{n}NL", f"Channel {n} net total, digits 1-4",
            "Lowest four decimal digits of the net total.",
            access=HIDDEN_DYNAMIC,
            rng=(0, 9999),
        )
    )
    regs.append(
        register(
            "phys", ch(n, "NM"), a + 17, f"C{n}NM", f"Channel {n} net total, digits 5-8",
            "Middle four decimal digits of the net total.",
            base=ch(n, "NL"),
        )
    )
    regs.append(
        register(
            "phys", ch(n, "NH"), a + 18, f"C{n}NH", f"Channel {n} net total, sign and digits 9-10",
            "Thousands digit 1 for a negative net total, hundreds digit the number of digits, then digits 9 and 10.",
            base=ch(n, "NL"),
            rng=(0, 1999),
        )
    )
    regs.append(
        register(
            "phys", ch(n, "TD"), a + 19, f"C{n}TD", f"Channel {n} total decimals",
            "Number of decimals shown in the total.",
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
            "virt", f"VR_C{n}TOT", mnemonic=f"C{n}TT", name=f"Channel {n} total",
            description="Total of the channel, eight decimal digits.",
            access={"w": "FALSE", "d": totalizing, "dyn": "TRUE"},
            rng=(0, 99999999),
            composition=[ch(n, "TL"), ch(n, "TH")],
            # The guard keeps the exponent small even before the decimals are read.
            vf={"target": "int", "dec": f"MIN(MAX({ch(n, 'TD')}, 0), 3)"},
        ),
        register(
            "virt", f"VR_C{n}NET", mnemonic=f"C{n}NT", name=f"Channel {n} net total",
            description="Signed net total of the channel, up to ten digits.",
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
            "phys", fn, a + 0, f"A{k}FN", f"Alarm {k} function",
            "Off, low or high limit, or sensor break of the watched channel.",
            base=None if first else "HR_A1FN",
            rng=(0, 3) if first else None,
            vf=enumerated(ALARM_FUNCTIONS) if first else None,
        ),
        register(
            "phys", f"HR_A{k}CH", a + 1, f"A{k}CH", f"Alarm {k} channel",
            "Input channel watched by the alarm.",
            base=None if first else "HR_A1CH",
            access={"d": f"{fn} <> 0"},
            rng=(0, CHANNELS - 1) if first else None,
            vf=enumerated(CHANNEL_CHOICES) if first else None,
        ),
        register(
            "phys", f"HR_A{k}SP", a + 2, f"A{k}SP", f"Alarm {k} set point",
            "Value at which the alarm trips.",
            base=None if first else "HR_A1SP",
            access={"d": SW(fn, [("1", "TRUE"), ("2", "TRUE")], "FALSE")},
            rng=(-1999, 9999) if first else None,
            vf={"target": "int", "dec": "HR_DPPO"} if first else None,
        ),
        register(
            "phys", f"HR_A{k}HY", a + 3, f"A{k}HY", f"Alarm {k} hysteresis",
            "Distance from the set point at which the alarm clears.",
            base=None if first else "HR_A1HY",
            access={"d": active},
            rng=(0, 500) if first else None,
            vf={"target": "int", "dec": "HR_DPPO"} if first else None,
        ),
        register(
            "phys", f"HR_A{k}DL", a + 4, f"A{k}DL", f"Alarm {k} delay",
            "Time the condition must last before the alarm trips.",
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
    add(register("phys", "HR_ID", 0, "ID", "Device identifier", "Model number of the instrument.",
                 access=RO, rng=(DEVICE_ID, DEVICE_ID)))
    add(register("phys", "HR_VERSAO_SW", 1, "VSW", "Firmware version", "Version of the instrument's firmware.",
                 access=RO, rng=(FIRMWARE, FIRMWARE)))
    add(register("phys", "HR_VERSAO_HW", 2, "VHW", "Hardware version", "Version of the instrument's circuit board.",
                 access=RO, rng=(HARDWARE, HARDWARE)))
    add(register("phys", "HR_SN", 3, "SN", "Serial number", "Serial number of the instrument.",
                 access=RO, rng=(0, 32767), vf={"target": "hexadecimal"}))
    add(register("phys", "HR_CALD", 4, "CALD", "Calibration date",
                 "Year and week of the factory calibration (YYWW), BCD coded.",
                 access=RO, rng=(0, 39321), vf={"target": "BCD"}))
    add(register("phys", "HR_MFWK", 5, "MFWK", "Manufacturing week", "Week of manufacture.",
                 access={"w": "FALSE", "d": "FALSE", "dyn": "FALSE"}, rng=(1, 53)))
    add(register("phys", "HR_MFYR", 6, "MFYR", "Manufacturing year", "Year of manufacture.",
                 base="HR_MFWK", rng=(2000, 2099)))
    add(register("phys", "HR_DIST", 7, "DIST", "Digital inputs",
                 "State of the digital inputs, bit 0 for input 1.",
                 access=RO_DYNAMIC, rng=(0, 255), vf={"target": "binary"}))
    add(register("phys", "HR_ALST", 8, "ALST", "Alarms 1 to 8",
                 "State of alarms 1 to 8, bit 0 for alarm 1.",
                 access=RO_DYNAMIC, rng=(0, 255), vf={"target": "bin"}))
    add(register("phys", "HR_ALS2", 9, "ALS2", "Alarms 9 to 16",
                 "State of alarms 9 to 16, bit 0 for alarm 9.", base="HR_ALST"))
    add(register("phys", "HR_EVCT", 10, "EVCT", "Event counter",
                 "Number of logged events, BCD coded with sign and overflow nibbles.",
                 access=RO_DYNAMIC, rng=(0, 39321), vf={"target": "BCD1"}))
    add(register("phys", "HR_MRST", 11, "MRST", "Clear peak memories",
                 "Writing Clear resets the maximum and minimum of every channel.",
                 confirm="Clear the maximum and minimum memories of all channels?",
                 after=("interval", CHANNEL_BASE, CHANNEL_BASE + CHANNEL_STRIDE * CHANNELS - 1),
                 rng=(0, 1), vf=enumerated([(0, "No"), (1, "Clear")])))

    # Display.
    add(register("phys", "HR_DPPO", 20, "DPPO", "Decimal point",
                 "Number of decimals of the channel values, scales and alarm set points.",
                 rng=(0, 3), vf=enumerated(DECIMAL_POINTS)))
    add(register("phys", "HR_UNIT", 21, "UNIT", "Temperature unit",
                 "Unit of the temperature inputs.",
                 after=("interval", CHANNEL_BASE, CHANNEL_BASE + CHANNEL_STRIDE * CHANNELS - 1),
                 rng=(0, 1), vf=enumerated([(0, "°C"), (1, "°F")])))
    add(register("phys", "HR_BRIG", 22, "BRIG", "Display brightness", "Brightness level from 1 to 5.",
                 rng=(0, 4), vf={"tf": "VALUE + 1", "rf": "VALUE - 1", "target": "integer"}))
    add(register("phys", "HR_SCRL", 23, "SCRL", "Scroll time",
                 "Time each channel stays on the display; 0 keeps the chosen channel.",
                 rng=(0, 60), vf={"target": "int", "suffix": " s"}))
    add(register("phys", "HR_CHSH", 24, "CHSH", "Channels shown",
                 "Mask of the channels that the display scrolls through, bit 0 for channel 1.",
                 rng=(0, 255), vf={"target": "hexa", "prefix": "0x"}))
    add(register("phys", "HR_KEYL", 25, "KEYL", "Keypad lock", "Locks the front keys.",
                 rng=(0, 1), vf=enumerated(OFF_ON)))

    for n in range(1, CHANNELS + 1):
        phys.extend(channel_registers(n))
    for k in range(1, ALARMS + 1):
        phys.extend(alarm_registers(k))

    # Retransmission outputs.
    add(register("phys", "HR_OU1C", 400, "OU1C", "Output 1 source", "Channel retransmitted by output 1.",
                 rng=(0, CHANNELS - 1), vf=enumerated(CHANNEL_CHOICES)))
    add(register("phys", "HR_OUMD", 401, "OUMD", "Output 1 signal", "Electrical signal of output 1.",
                 rng=(0, 2), vf=enumerated([(0, "4-20 mA"), (1, "0-20 mA"), (2, "0-10 V")])))
    add(register("phys", "HR_OULL", 402, "OULL", "Output 1 low limit", "Lowest output, in percent of the span.",
                 rng=(0, "VALUE <= HR_OUHL"), vf={"target": "int", "dec": "1", "suffix": " %"}))
    add(register("phys", "HR_OUHL", 403, "OUHL", "Output 1 high limit",
                 "Highest output, in percent of the span.", base="HR_OULL", rng=("VALUE >= HR_OULL", 1000)))
    add(register("phys", "HR_OU2C", 404, "OU2C", "Output 2 source", "Channel retransmitted by output 2.",
                 base="HR_OU1C"))
    add(register("phys", "HR_OU2M", 405, "OU2M", "Output 2 signal", "Electrical signal of output 2.",
                 base="HR_OUMD"))
    add(register("phys", "HR_OULL2", 406, "OLL2", "Output 2 low limit", "Lowest output, in percent of the span.",
                 base="HR_OULL", rng=(0, "VALUE <= HR_OUHL2")))
    add(register("phys", "HR_OUHL2", 407, "OHL2", "Output 2 high limit",
                 "Highest output, in percent of the span.", base="HR_OULL2", rng=("VALUE >= HR_OULL2", 1000)))
    add(register("phys", "HR_OUT1", 408, "OUT1", "Output 1 value", "Present value of output 1.",
                 access=RO_DYNAMIC, rng=(0, 1000), vf={"target": "int", "dec": "1", "suffix": " %"}))
    add(register("phys", "HR_OUT2", 409, "OUT2", "Output 2 value", "Present value of output 2.", base="HR_OUT1"))

    # Data logging.
    logging_on = "HR_LGEN = 1"
    add(register("phys", "HR_LGEN", 420, "LGEN", "Logging", "Starts and stops the data logger.",
                 rng=(0, 1), vf=enumerated(OFF_ON)))
    add(register("phys", "HR_LGIN", 421, "LGIN", "Logging interval",
                 "Time between two records; it can be changed only while logging is off.",
                 access={"w": "HR_LGEN = 0", "d": "TRUE"}, rng=(1, 3600), vf={"target": "int", "suffix": " s"}))
    add(register("phys", "HR_LGMD", 422, "LGMD", "Logging mode", "What the logger does when its memory is full.",
                 access={"d": logging_on}, rng=(0, 2),
                 vf=enumerated([(0, "Continuous"), (1, "On alarm only"), (2, "Fill and stop")])))
    add(register("phys", "HR_LGUS", 423, "LGUS", "Logger memory used", "Share of the logger memory in use.",
                 access=RO_DYNAMIC, rng=(0, 1000), vf={"target": "int", "dec": "1", "suffix": " %"}))
    add(register("phys", "HR_LGCL", 424, "LGCL", "Clear log", "Writing Clear erases every record.",
                 confirm="Erase every record of the data logger?",
                 after=("interval", 423, 427),
                 rng=(0, 1), vf=enumerated([(0, "No"), (1, "Clear")])))
    add(register("phys", "HR_LGRL", 426, "LGRL", "Records, digits 1-4", "Lowest four digits of the record count.",
                 access=HIDDEN_DYNAMIC, rng=(0, 9999)))
    add(register("phys", "HR_LGRH", 427, "LGRH", "Records, digits 5-8", "Highest four digits of the record count.",
                 base="HR_LGRL"))

    # Communication.
    add(register("phys", "HR_ADDR", 440, "ADDR", "Modbus address", "Address of the instrument on the RS-485 bus.",
                 confirm="The instrument will answer at the new address only. Continue?", rng=(1, 247)))
    add(register("phys", "HR_BAUD", 441, "BAUD", "Baud rate", "Speed of the RS-485 port.",
                 confirm="Changing the serial settings interrupts communication until the program uses the same settings. Continue?",
                 rng=(0, 7), vf=enumerated((i, str(b)) for i, b in enumerate(BAUD_RATES))))
    add(register("phys", "HR_PRTY", 442, "PRTY", "Parity", "Parity of the RS-485 port.",
                 base="HR_BAUD", rng=(0, 2), vf=enumerated([(0, "None"), (1, "Odd"), (2, "Even")])))
    add(register("phys", "HR_RDLY", 443, "RDLY", "Answer delay", "Pause before the instrument answers.",
                 rng=(0, 100), vf={"target": "int", "suffix": " ms"}))

    # Protection.
    add(register("phys", "HR_PASS", 450, "PASS", "Access password",
                 "Password asked before parameters are written.", rng=(0, 9999)))
    add(register("phys", "HR_PASC", 451, "PASC", "New access password",
                 "Writing this parameter changes the access password of the instrument.",
                 base="HR_PASS", confirm="Change the access password of the instrument?"))
    add(register("phys", "HR_RSET", 452, "RSET", "Factory settings",
                 "Writing Restore returns every parameter to its factory value.",
                 confirm="Every parameter returns to its factory value. Continue?",
                 after=("interval", 20, 443),
                 rng=(0, 1), vf=enumerated([(0, "No"), (1, "Restore")])))

    virt = []
    for n in range(1, CHANNELS + 1):
        virt.extend(channel_virtual(n))
    virt.append(register("virt", "VR_MFDT", mnemonic="MFDT", name="Manufacturing date",
                         description="Year and week of manufacture (YYYY00WW).",
                         access=RO, composition=["HR_MFWK", "HR_MFYR"], vf={"target": "int"}))
    virt.append(register("virt", "VR_LGREC", mnemonic="LGRC", name="Logged records",
                         description="Number of records in the logger memory.",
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
            f"SCR_INPUT_{n}", f"Channel {n}", f"Input settings of channel {n}.",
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
        ("CAT_OVERVIEW", "Overview", "Values of every channel at a glance.", [
            ("SCR_OVERVIEW", "Process values", "Values, totals and alarm states.", overview),
        ]),
        ("CAT_DISPLAY", "Display", "Front panel settings.", [
            ("SCR_DISPLAY", "Display", "Decimal point, unit and display behaviour.",
             ["HR_DPPO", "HR_UNIT", "HR_BRIG", "HR_SCRL", "HR_CHSH", "HR_KEYL"]),
        ]),
        ("CAT_INPUTS", "Inputs", "Input channels.", channel_screens),
        ("CAT_TOTALS", "Totalizers", "Totals and net totals of the channels.", [
            ("SCR_TOTALS_A", "Channels 1 to 4", "Totalizers of channels 1 to 4.", totals(1, 4)),
            ("SCR_TOTALS_B", "Channels 5 to 8", "Totalizers of channels 5 to 8.", totals(5, 8)),
        ]),
        ("CAT_MEMORY", "Peak memories", "Highest and lowest values.", [
            ("SCR_MEMORY", "Peak memories", "Maximum and minimum of every channel.", memories),
        ]),
        ("CAT_ALARMS", "Alarms", "Sixteen configurable alarms.", [
            ("SCR_ALARMS_A", "Alarms 1 to 4", "Alarms 1 to 4.", alarms(1, 4)),
            ("SCR_ALARMS_B", "Alarms 5 to 8", "Alarms 5 to 8.", alarms(5, 8)),
            ("SCR_ALARMS_C", "Alarms 9 to 12", "Alarms 9 to 12.", alarms(9, 12)),
            ("SCR_ALARMS_D", "Alarms 13 to 16", "Alarms 13 to 16.", alarms(13, 16)),
        ]),
        ("CAT_OUTPUTS", "Retransmission", "Analogue outputs.", [
            ("SCR_OUTPUT_1", "Output 1", "Retransmission output 1.",
             ["HR_OU1C", "HR_OUMD", "HR_OULL", "HR_OUHL", "HR_OUT1"]),
            ("SCR_OUTPUT_2", "Output 2", "Retransmission output 2.",
             ["HR_OU2C", "HR_OU2M", "HR_OULL2", "HR_OUHL2", "HR_OUT2"]),
        ]),
        ("CAT_LOGGING", "Data logging", "Internal data logger.", [
            ("SCR_LOGGING", "Data logging", "Logger settings and memory.",
             ["HR_LGEN", "HR_LGIN", "HR_LGMD", "HR_LGUS", "VR_LGREC", "HR_LGCL"]),
        ]),
        ("CAT_COMMUNICATION", "Communication", "RS-485 port.", [
            ("SCR_SERIAL", "Serial port", "Address and serial settings.",
             ["HR_ADDR", "HR_BAUD", "HR_PRTY", "HR_RDLY"]),
        ]),
        ("CAT_PROTECTION", "Protection", "Password and factory settings.", [
            ("SCR_PASSWORD", "Password", "Access password and factory settings.",
             ["HR_PASS", "HR_PASC", "HR_RSET"]),
        ]),
        ("CAT_INFORMATION", "Information", "Identification of the instrument.", [
            ("SCR_IDENTIFICATION", "Identification", "Model, versions and dates.",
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
        ("KM-800", "KM-800 Multichannel Indicator",
         "Eight-channel indicator and totalizer with universal inputs, sixteen alarms, "
         "two retransmission outputs and a data logger."),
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
