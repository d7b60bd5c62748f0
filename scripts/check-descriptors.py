#!/usr/bin/python3
"""Checks that the bundled device and interface descriptions hang together.

    /usr/bin/python3 scripts/check-descriptors.py [DATA_FOLDER]

DATA_FOLDER defaults to data/ of the repository; the descriptions are read
from its descriptors/ folder and the private-code addresses from its
extensions.ini. The script reads the files the way the program does (the
current format, versions 5 and 1, interface versions 1 and 2, base registers
and their inheritance) and checks what a reader alone does not:

  * identifiers are valid expression names, unique (ignoring case), and
    every register named by a base register, rule, composition,
    configuration register, expression or interface exists;
  * expressions parse (at most two operator characters in a row, so
    "VALUE >= -1" is malformed), and name registers in the exact case of
    their identifier (references between registers are found by exact text);
  * physical registers do not share an address; mnemonics are unique;
  * the value a simulator starts a register at (0, moved inside the limits
    that are simple bounds on VALUE) lies inside the whole range, the ranges
    that depend on other registers included, and the identification
    registers then identify the instrument (crosswise version match);
  * transformation and reverse formulas invert each other exactly on the
    raw values of the range, under the program's rounding rule;
  * enumerations cover the values of the range; decimal exponents stay small;
  * every description pairs with exactly one interface description, and
    extensions.ini has an entry for every model.

Exits with status 1 when an error was found. Warnings do not fail.
"""

import configparser
import itertools
import math
import os
import re
import struct
import sys
import xml.etree.ElementTree as ET

UNKNOWN = 2**63 - 1
NO_PASSWORD = "530861742"
EXTENSION_OFFSET = 4096
MAX_SCREEN = 30

# ---------------------------------------------------------------------------
# Expression language
# ---------------------------------------------------------------------------

FUNCTIONS1 = {
    "SQR": lambda a: a * a,
    "SIN": math.sin,
    "COS": math.cos,
    "TAN": math.tan,
    "COTAN": lambda a: 1 / math.tan(a),
    "ATAN": math.atan,
    "ACOS": lambda a: math.acos(a) if -1 <= a <= 1 else 999999,
    "SINH": math.sinh,
    "COSH": math.cosh,
    "EXP": math.exp,
    "LN": math.log,
    "LOG": math.log10,
    "SQRT": math.sqrt,
    "ABS": abs,
    "SIGN": lambda a: (a > 0) - (a < 0),
    "TRUNC": math.trunc,
    "CEIL": math.ceil,
    "FLOOR": math.floor,
    "RND": lambda a: 0,
    "RANDOM": lambda a: 0,
}
FUNCTIONS2 = {
    "POW": lambda b, e: b**e,
    "INTPOW": lambda b, e: math.trunc(b**e),
    "LOGN": lambda b, x: math.log(x, b),
    "MIN": min,
    "MAX": max,
    "MOD": lambda a, b: math.fmod(math.trunc(a), math.trunc(b)),
    "AND": lambda a, b: round(a) & round(b),
    "OR": lambda a, b: round(a) | round(b),
}
BUILTIN_VARIABLES = {"VALUE", "TRUE", "FALSE", "PI", "X", "Y"}
NAME = re.compile(r"[A-Za-z_][A-Za-z0-9_]{0,254}$")
TOKEN = re.compile(r"\s*(?:(\d[\d.]*(?:E[+-]?\d+)?)|([A-Z_][A-Z0-9_]*)|(<=|>=|<>|[-+*/%^=<>!&|(),]))")


class ExpressionError(Exception):
    pass


OPERATOR_RUN = re.compile(r"[|&!=<>+\-*/%^]{3,}")


def tokenize(text):
    text = text.upper()
    # Spaces are ignored, and at most two operator characters may stand next
    # to each other: "VALUE >= -1" is malformed, "VALUE > -2" is not.
    run = OPERATOR_RUN.search(text.replace(" ", ""))
    if run:
        raise ExpressionError(f"three operator characters {run.group()!r} in a row in {text!r}")
    pos, tokens = 0, []
    while pos < len(text):
        if text[pos:].strip() == "":
            break
        m = TOKEN.match(text, pos)
        if not m:
            raise ExpressionError(f"unexpected character at {pos} in {text!r}")
        number, name, op = m.groups()
        if number is not None:
            if len(number) >= 2 and number[0] == "0" and number[1] != ".":
                raise ExpressionError(f"{number!r} is not a number in {text!r}")
            try:
                tokens.append(("num", float(number)))
            except ValueError:
                raise ExpressionError(f"{number!r} is not a number in {text!r}")
        elif name is not None:
            tokens.append(("name", name))
        else:
            tokens.append(("op", op))
        pos = m.end()
    if not tokens:
        raise ExpressionError("Expression is empty.")
    return tokens


class Parser:
    def __init__(self, text):
        self.text = text
        self.tokens = tokenize(text)
        self.pos = 0

    def peek(self):
        return self.tokens[self.pos] if self.pos < len(self.tokens) else (None, None)

    def take(self, op=None):
        tok = self.peek()
        if op is not None and tok != ("op", op):
            raise ExpressionError(f"expected {op!r} in {self.text!r}")
        self.pos += 1
        return tok

    def parse(self):
        node = self.level_or()
        if self.pos != len(self.tokens):
            raise ExpressionError(f"Syntax error in expression {self.text}")
        return node

    def binary(self, operators, next_level):
        node = next_level()
        while self.peek()[0] == "op" and self.peek()[1] in operators:
            op = self.take()[1]
            node = ("bin", op, node, next_level())
        return node

    def level_or(self):
        return self.binary({"|"}, self.level_and)

    def level_and(self):
        return self.binary({"&"}, self.level_not)

    def level_not(self):
        if self.peek() == ("op", "!"):
            self.take()
            return ("not", self.level_not())
        return self.level_eq()

    def level_eq(self):
        return self.binary({"="}, self.level_cmp)

    def level_cmp(self):
        return self.binary({"<", ">", "<=", ">=", "<>"}, self.level_add)

    def level_add(self):
        return self.binary({"+", "-"}, self.level_mul)

    def level_mul(self):
        return self.binary({"*", "/", "%"}, self.level_pow)

    def level_pow(self):
        return self.binary({"^"}, self.unary)

    def unary(self):
        if self.peek() in (("op", "-"), ("op", "+")):
            op = self.take()[1]
            operand = self.unary()
            return ("neg", operand) if op == "-" else operand
        return self.primary()

    def primary(self):
        kind, value = self.take()
        if kind == "num":
            return ("num", value)
        if kind == "name":
            if self.peek() == ("op", "("):
                self.take("(")
                args = [self.level_or()]
                while self.peek() == ("op", ","):
                    self.take(",")
                    args.append(self.level_or())
                self.take(")")
                expected = 1 if value in FUNCTIONS1 else 2 if value in FUNCTIONS2 else 3 if value == "IF" else None
                if expected is None:
                    raise ExpressionError(f"unknown function {value} in {self.text!r}")
                if len(args) != expected:
                    raise ExpressionError(f"{value} takes {expected} arguments in {self.text!r}")
                return ("call", value, args)
            return ("var", value)
        if (kind, value) == ("op", "("):
            node = self.level_or()
            self.take(")")
            return node
        raise ExpressionError(f"Syntax error in expression {self.text}")


def evaluate_node(node, env):
    kind = node[0]
    if kind == "num":
        return node[1]
    if kind == "var":
        if node[1] not in env:
            raise ExpressionError(f"unknown name {node[1]}")
        return env[node[1]]
    if kind == "neg":
        return -evaluate_node(node[1], env)
    if kind == "not":
        return 1.0 if evaluate_node(node[1], env) == 0 else 0.0
    if kind == "call":
        args = [evaluate_node(a, env) for a in node[2]]
        if node[1] == "IF":
            return args[1] if args[0] != 0 else args[2]
        if node[1] in FUNCTIONS1:
            return float(FUNCTIONS1[node[1]](*args))
        return float(FUNCTIONS2[node[1]](*args))
    op, a, b = node[1], evaluate_node(node[2], env), evaluate_node(node[3], env)
    if op == "|":
        return 1.0 if (a != 0 or b != 0) else 0.0
    if op == "&":
        return 1.0 if (a != 0 and b != 0) else 0.0
    if op == "=":
        return 1.0 if a == b else 0.0
    if op == "<":
        return 1.0 if a < b else 0.0
    if op == ">":
        return 1.0 if a > b else 0.0
    if op == "<=":
        return 1.0 if a <= b else 0.0
    if op == ">=":
        return 1.0 if a >= b else 0.0
    if op == "<>":
        return 1.0 if a != b else 0.0
    if op == "+":
        return a + b
    if op == "-":
        return a - b
    if op == "*":
        return a * b
    if op == "/":
        if b == 0:
            raise ExpressionError("division by zero")
        return a / b
    if op == "%":
        if math.trunc(b) == 0:
            raise ExpressionError("division by zero")
        q = abs(math.trunc(a)) // abs(math.trunc(b))
        return float(q if (a < 0) == (b < 0) else -q)
    if op == "^":
        return a**b
    raise ExpressionError(f"unknown operator {op}")


def single(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def round_result(r):
    f = single(r)
    f = single(f - 0.4) if f < 0 else single(f + 0.4)
    return math.trunc(f)


_parsed = {}


def parse(text):
    if text not in _parsed:
        _parsed[text] = Parser(text).parse()
    return _parsed[text]


def names_in(node, out):
    if node[0] == "var":
        out.add(node[1])
    elif node[0] in ("neg", "not"):
        names_in(node[1], out)
    elif node[0] == "call":
        for a in node[2]:
            names_in(a, out)
    elif node[0] == "bin":
        names_in(node[2], out)
        names_in(node[3], out)
    return out


# ---------------------------------------------------------------------------
# Description model (only what the checks need)
# ---------------------------------------------------------------------------

# Statements: None (empty), ("E", text), ("IF", cond, then, else),
# ("SW", selector, [(value, stmt)], default), ("C",) plain conditional.
TRUE_S, FALSE_S = ("E", "true"), ("E", "false")


def statement_texts(s):
    if s is None or s[0] == "C":
        return []
    if s[0] == "E":
        return [s[1]]
    if s[0] == "IF":
        return [s[1]] + statement_texts(s[2]) + statement_texts(s[3])
    texts = [s[1]]
    for _, st in s[2]:
        texts += statement_texts(st)
    return texts + statement_texts(s[3])


class ReadError(Exception):
    pass


def plain_register():
    return {
        "kind": None, "uid": "", "addr": None, "mnem": "", "name": "", "desc": "",
        "base": "", "before": None, "after": None,
        "w": None, "d": None, "dyn": None, "lo": None, "hi": None,
        "tf": None, "rf": None, "source": "", "target": "", "rep": None,
        "prefix": "", "suffix": "", "comp": [],
    }  # fmt: skip


def child(e, name):
    return e.find(name) if e is not None else None


def child_text(e, name):
    c = child(e, name)
    return (c.text or "") if c is not None and len(c) == 0 else ""


def element_text(e, name=None, where=""):
    c = child(e, name) if name else e
    if c is None or not (c.text or ""):
        raise ReadError(f"empty or missing element text {name or ''} {where}")
    return c.text


def integer(e, name, where=""):
    text = child_text(e, name)
    try:
        return int(text.strip(), 10)
    except ValueError:
        raise ReadError(f"{name} {text!r} is not an integer {where}")


def boolean(e, name):
    text = child_text(e, name).strip()
    if text.lower() in ("true", "false"):
        return text.lower() == "true"
    try:
        return int(text) != 0
    except ValueError:
        raise ReadError(f"{name} {text!r} is not a boolean")


def first_child(e):
    return e[0] if e is not None and len(e) else None


def read_statement(e, v1=False):
    first = first_child(e)
    if first is None:
        return None
    if v1:
        version_of(first)
    tag = first.tag.lower()
    if tag == "expression":
        if not (first.text or ""):
            if v1:
                return ("E", "")
            raise ReadError("empty Expression")
        return ("E", first.text)
    if tag == "conditional":
        inner = first_child(first)
        if inner is None:
            return ("C",)
        if v1:
            version_of(inner)
        if inner.tag.lower() == "if":
            cond = first_child(child(inner, "Condition"))
            if cond is None or not (cond.text or ""):
                raise ReadError("If without condition text")
            if v1:
                for name in ("Condition", "Then", "Else"):
                    version_of(child(inner, name))
            return ("IF", cond.text, read_statement(child(inner, "Then"), v1), read_statement(child(inner, "Else"), v1))
        if inner.tag.lower() == "switch":
            selector = element_text(inner, "Selector")
            cases = []
            for i, case in enumerate(list(child(inner, "Cases") if child(inner, "Cases") is not None else [])):
                if v1:
                    version_of(case)
                value_e = child(case, "Value")
                if value_e is not None:
                    value = element_text(value_e)
                elif v1:
                    raise ReadError("version 1 case without Value")
                else:
                    value = str(i)
                cases.append((value, read_statement(child(case, "Statement"), v1)))
            default = read_statement(child(child(inner, "DefaultCase"), "Statement"), v1)
            return ("SW", selector, cases, default)
        return ("C",)
    return None


def version_of(e):
    if e is None:
        raise ReadError("missing element with a version attribute")
    try:
        return int(e.get("version"))
    except (TypeError, ValueError):
        raise ReadError(f"element {e.tag} has no integer version attribute")


def read_after_rule(clear):
    rule = first_child(clear)
    if rule is None:
        return ("plain",)
    tag = rule.tag.lower()
    if tag == "registerslist":
        return ("list", [element_text(entry) for entry in rule])
    if tag == "addressinterval":
        return ("interval", integer(child(rule, "FirstAddress"), "Address"),
                integer(child(rule, "LastAddress"), "Address"))
    return ("plain",)


def read_register_v6(e, kind, version, read_so_far, warnings):
    r = plain_register()
    r["kind"] = kind
    info = child(e, "PhysicalInformation" if kind == "phys" else "VirtualInformation")
    r["uid"] = child_text(info, "UniqueIdentifier")
    if kind == "phys":
        r["addr"] = integer(info, "Address", r["uid"])
        if not 0 <= r["addr"] <= 65535:
            raise ReadError(f"{r['uid']}: address out of 16 bits")
    r["mnem"] = child_text(info, "Mnemonic")
    r["name"] = child_text(info, "ExpandedName")
    r["desc"] = child_text(info, "Description")

    dep = child(e, "SpecialDependency")
    base = None
    after_e = before_e = None
    if dep is not None and len(dep):
        base_e = child(dep, "BaseRegister")
        if base_e is not None:
            r["base"] = child_text(base_e, "UniqueIdentifier")
        after_e = child(dep, "AfterWriteRules")
        before_e = child(dep, "BeforeWriteRules") if version != 5 else None
    if r["base"]:
        base = next((x for x in read_so_far if x["uid"] == r["base"]), None)
        if base is None:
            warnings.append(f"{r['uid']}: base register {r['base']} is not read before it; a plain register stands in")
            base = plain_register()
    if after_e is not None:
        clear = child(child(after_e, "ModificationDependency"), "ClearCachedRegisterValues")
        r["after"] = read_after_rule(clear)
    elif base is not None:
        r["after"] = base["after"]
    if before_e is not None:
        confirmation = child(child(before_e, "PreWriteValidation"), "RequestUserConfirmation")
        r["before"] = child_text(confirmation, "Message")
    elif base is not None and version != 5:
        r["before"] = base["before"]

    constraints = child(e, "Constraints")
    defaults_access = (TRUE_S, TRUE_S, FALSE_S)
    if constraints is None:
        if base is not None:
            r["w"], r["d"], r["dyn"], r["lo"], r["hi"] = base["w"], base["d"], base["dyn"], base["lo"], base["hi"]
        else:
            r["w"], r["d"], r["dyn"] = defaults_access
            r["lo"], r["hi"] = TRUE_S, TRUE_S
    else:
        access = child(constraints, "Access")
        if access is not None:
            for key, tag, default in (("w", "Writable", TRUE_S), ("d", "Displayable", TRUE_S), ("dyn", "Dynamic", FALSE_S)):
                s_e = child(access, tag)
                r[key] = read_statement(s_e) if s_e is not None else default
        elif base is not None:
            r["w"], r["d"], r["dyn"] = base["w"], base["d"], base["dyn"]
        else:
            r["w"], r["d"], r["dyn"] = defaults_access
        rng = child(constraints, "Range")
        if rng is not None:
            if len(rng) == 0:
                r["lo"] = r["hi"] = None
            else:
                r["lo"] = read_statement(child(rng, "LowerLimit"))
                r["hi"] = read_statement(child(rng, "UpperLimit"))
        elif base is not None:
            r["lo"], r["hi"] = base["lo"], base["hi"]
        else:
            r["lo"], r["hi"] = TRUE_S, TRUE_S

    if kind == "virt":
        comp = child(e, "Composition")
        if comp is not None:
            r["comp"] = [element_text(x) for x in list(child(comp, "Concatenation") or [])]
        elif base is not None and base["kind"] == "virt":
            r["comp"] = base["comp"]

    vf = child(e, "VisualFormatting")
    keys = ("tf", "rf", "source", "target", "rep", "prefix", "suffix")
    if vf is None:
        if base is not None:
            for k in keys:
                r[k] = base[k]
    else:
        vt = child(vf, "ValueTransformation")
        if vt is not None:
            r["tf"] = read_statement(child(vt, "TransformationFormulae"))
            r["rf"] = read_statement(child(vt, "ReverseFormulae"))
        elif base is not None:
            r["tf"], r["rf"] = base["tf"], base["rf"]
        tc = child(vf, "TypeConversion")
        if tc is not None:
            r["source"], r["target"] = "int", child_text(tc, "TargetType")
        elif base is not None:
            r["source"], r["target"] = base["source"], base["target"]
        cr = child(vf, "ComplexRepresentation")
        if cr is not None:
            r["rep"] = read_representation(cr, v1=False)
        elif base is not None:
            r["rep"] = base["rep"]
        aa = child(vf, "AffixAppend")
        if aa is not None:
            r["prefix"], r["suffix"] = child_text(aa, "Prefix"), child_text(aa, "Suffix")
        elif base is not None:
            r["prefix"], r["suffix"] = base["prefix"], base["suffix"]
    return r


def read_representation(cr, v1):
    enum = child(cr, "Enumeration")
    if enum is not None:
        if v1:
            version_of(enum)
        assoc = []
        for i, entry in enumerate(list(enum)):
            if v1:
                version_of(entry)
            value_e = child(entry, "Value")
            if value_e is not None:
                value = value_e.text or ""
            else:
                value = "" if v1 else str(i)
            assoc.append((value, child_text(entry, "Representation")))
        return ("enum", assoc)
    dec = child(cr, "DecimalFormatting")
    if dec is not None:
        if v1:
            version_of(dec)
        sp = child(dec, "SimplePotentiation")
        if sp is not None and v1:
            version_of(sp)
        return ("dec", child_text(sp, "Exponent") if sp is not None else "")
    return None


def read_communication(comm, version):
    serial = child(child(comm, "SupportedConfiguration"), "Serial")
    result = {}
    for name in ("BaudRate", "DataBits", "StopBits"):
        result[name] = [int(element_text(x)) for x in list(child(serial, name) if child(serial, name) is not None else [])]
    parity = []
    for x in list(child(serial, "Parity") if child(serial, "Parity") is not None else []):
        word = element_text(x)
        if version in (5, 1):
            code = 2 if word.lower() in ("par", "even") else 1 if word.lower() in ("mpar", "odd") else 0
        else:
            code = 2 if word.lower() == "2" or word in ("par", "even") else 1 if word.lower() == "1" or word in ("impar", "odd") else 0
        parity.append((word, code))
    result["Parity"] = parity
    modbus = child(child(comm, "SupportedProtocols"), "ModbusRTU")
    result["protocol"] = {
        "multiwrite": boolean(modbus, "AllowsMultipleWrite"),
        "multiread": boolean(modbus, "AllowsMultipleRead"),
        "write": integer(modbus, "DefaultWriteCommand"),
        "read": integer(modbus, "DefaultReadCommand"),
    }
    commands = child(child(comm, "SupportedCommands"), "ModbusRTU")
    result["commands"] = [int(element_text(x)) for x in list(commands if commands is not None else [])]
    return result


def read_device_v6(root, version, warnings):
    ident = child(root, "Identification")
    d = {"version": version}
    d["firmware"] = integer(ident, "FirmwareVersion")
    d["hardware"] = integer(ident, "HardwareVersion") if child(ident, "HardwareVersion") is not None else d["firmware"]
    d["model_version"] = integer(ident, "Version")
    d["id"] = integer(ident, "DeviceIdentifier")
    d["font"] = child_text(ident, "SpecialFontName") if version != 5 and child(ident, "SpecialFontName") is not None else "LiquidCrystalKelda"
    about = child(root, "About")
    d["about"] = tuple(child_text(about, n) for n in ("ProductName", "ComercialName", "Description"))
    d["password"] = element_text(child(root, "Protection"), "DefaultPassword", "DefaultPassword")
    regs_e = child(root, "Registers")
    read_so_far = []
    phys = []
    for e in list(child(regs_e, "PhysicalRegisters") if child(regs_e, "PhysicalRegisters") is not None else []):
        r = read_register_v6(e, "phys", version, read_so_far, warnings)
        phys.append(r)
        read_so_far.append(r)
    virt = []
    virt_e = child(regs_e, "VirtualRegisters")
    if virt_e is not None:
        for e in list(virt_e):
            r = read_register_v6(e, "virt", version, read_so_far, warnings)
            virt.append(r)
            read_so_far.append(r)
    d["registers"] = phys + virt
    config = child(regs_e, "ConfigurationRegisters")
    idr = child(config, "IdentificationRegisters")
    d["ident_regs"] = {n: child_text(idr, n) for n in ("DeviceIdentifier", "HardwareVersion", "FirmwareVersion")}
    d["address_reg"] = child_text(child(config, "CommunicationRegisters"), "Address")
    prot = child(config, "ProtectionRegisters")
    d["auth"] = element_text(prot, "Autentication", "Autentication")
    d["pers"] = element_text(prot, "Personalization", "Personalization")
    d["comm"] = read_communication(child(root, "Communication"), version)
    return d


def read_register_v1(e, warnings):
    kind = "phys" if version_of(e) == 1 else "virt"
    r = plain_register()
    r["kind"] = kind
    info = child(e, "Information")
    info_version = version_of(info)
    r["uid"] = child_text(info, "UniqueIdentifier")
    r["mnem"] = child_text(info, "InternalName" if info_version == 1 else "Mnemonic")
    r["name"] = child_text(info, "ExpandedName")
    r["desc"] = child_text(info, "Description")
    address = integer(info, "Address", r["uid"])  # guarded in the program; a failure here empties the information
    if kind == "phys":
        r["addr"] = address
    r["dyn"] = ("E", child_text(info, "Dynamic")) if info_version != 1 else None
    if info_version != 1 and not child_text(info, "Dynamic"):
        raise ReadError(f"{r['uid']}: Information version {info_version} without Dynamic text")
    constraints = child(e, "Constraints")
    version_of(constraints)
    access = child(constraints, "Access")
    version_of(access)
    r["w"] = read_statement(child(access, "Writable"), v1=True)
    r["d"] = read_statement(child(access, "Displayable"), v1=True)
    rng = child(constraints, "Range")
    if rng is not None:
        version_of(rng)
        if len(rng):
            version_of(child(rng, "LowerLimit"))
            version_of(child(rng, "UpperLimit"))
            r["lo"] = read_statement(child(rng, "LowerLimit"), v1=True)
            r["hi"] = read_statement(child(rng, "UpperLimit"), v1=True)
    # The after-write chain is made of unguarded containers with versions:
    # every register must carry it, an empty ClearCachedRegisterValues
    # meaning no rule.
    after = child(child(constraints, "SpecialDependency"), "AfterWriteRules")
    version_of(after)
    md = child(after, "ModificationDependency")
    version_of(md)
    clear = child(md, "ClearCachedRegisterValues")
    version_of(clear)
    first = first_child(clear)
    if first is not None:
        version_of(first)
        if first.tag.lower() == "addressinterval":
            for name in ("FirstAddress", "LastAddress"):
                version_of(child(first, name))
    r["after"] = read_after_rule(clear)
    if kind == "virt":
        vt = child(e, "VirtualTransformation")
        if vt is not None:
            version_of(vt)
            conc = child(vt, "Concatenation")
            version_of(conc)
            for entry in list(conc):
                version_of(entry)
                r["comp"].append(element_text(entry))
    vf = child(e, "VisualFormatting")
    if vf is not None:
        vf_version = version_of(vf)
        if vf_version != 1:
            tc = child(vf, "TypeConversion")
            if tc is not None:
                r["source"], r["target"] = read_type_conversion_v1(tc)
        vt = child(vf, "ValueTransformation")
        if vt is not None:
            version_of(vt)
            for key, name in (("tf", "TransformationFormulae"), ("rf", "ReverseFormulae")):
                s_e = child(vt, name)
                if s_e is not None:
                    version_of(s_e)
                    r[key] = read_statement(s_e, v1=True)
        cr = child(vf, "ComplexRepresentation")
        if cr is not None:
            if version_of(cr) == 1:
                inner = child(cr, "TypeConversion")
                r["source"], r["target"] = read_type_conversion_v1(inner) if inner is not None else ("", "")
            elif vf_version == 1:
                r["source"], r["target"] = "", ""
            r["rep"] = read_representation(cr, v1=True)
        aa = child(vf, "AffixAppend")
        if aa is not None:
            version_of(aa)
            r["prefix"], r["suffix"] = child_text(aa, "Prefix"), child_text(aa, "Suffix")
    return r


def read_type_conversion_v1(tc):
    if version_of(tc) == 1:
        return child_text(tc, "SourceType"), child_text(tc, "TargetType")
    return "int", child_text(tc, "TargetType")


def read_device_v1(root, warnings):
    d = {"version": 1}
    ident = child(root, "Identification")
    version_of(ident)
    d["firmware"] = integer(ident, "FirmwareVersion")
    d["hardware"] = integer(ident, "HardwareVersion")
    d["model_version"] = integer(ident, "Version")
    d["id"] = integer(ident, "DeviceIdentifier")
    d["font"] = "LiquidCrystalKelda"
    about = child(root, "About")
    version_of(about)
    d["about"] = tuple(child_text(about, n) for n in ("ProductName", "ComercialName", "Description"))
    d["password"] = "7350"
    regs_e = child(root, "Registers")
    version_of(regs_e)
    d["registers"] = [read_register_v1(e, warnings) for e in list(child(regs_e, "RegistersDescriptions"))]
    config = child(regs_e, "ConfigurationRegisters")
    idr = child(config, "IdentificationRegisters")
    d["ident_regs"] = {n: child_text(idr, n) for n in ("DeviceIdentifier", "HardwareVersion", "FirmwareVersion")}
    d["address_reg"] = child_text(child(config, "CommunicationRegisters"), "Address")
    d["auth"], d["pers"] = "HR_PASS", "HR_PASC"
    comm = child(root, "Communication")
    version_of(comm)
    d["comm"] = read_communication(comm, 1)
    return d


def read_device(path, warnings):
    root = ET.parse(path).getroot()
    if root.tag != "Device":
        raise ReadError("root element is not Device")
    try:
        version = int(root.get("version"))
    except (TypeError, ValueError):
        raise ReadError("root has no integer version")
    if version == 1:
        return read_device_v1(root, warnings)
    return read_device_v6(root, version, warnings)


def read_interface(path):
    root = ET.parse(path).getroot()
    if root.tag != "Interface":
        raise ReadError("root element is not Interface")
    version = int(root.get("version"))
    ident = child(root, "Identification")
    i = {"version": version}
    try:
        i["interface_version"] = int(child_text(ident, "Version"))
    except ValueError:
        i["interface_version"] = 0
    di = child(ident, "DeviceIdentification")
    try:
        i["numbers"] = tuple(int(child_text(di, n)) for n in
                             ("DeviceIdentifier", "DeviceVersion", "DeviceHardwareVersion", "DeviceFirmwareVersion"))
    except ValueError:
        i["numbers"] = (0, 0, 0, 0)
    i["categories"] = []
    for cat in list(child(root, "Categories")):
        ci = child(cat, "CategoryInformation")
        screens = []
        for scr in list(child(cat, "Screens")):
            si = child(scr, "ScreenInformation")
            regs = [element_text(x) for x in list(child(scr, "Registers"))]
            screens.append((child_text(si, "UniqueIdentifier"), child_text(si, "ExpandedName"), regs))
        i["categories"].append((child_text(ci, "UniqueIdentifier"), child_text(ci, "ExpandedName"), screens))
    order = child(root, "Order")
    i["order"] = [element_text(x) for x in list(order)] if order is not None else []
    i["monitoring"] = None
    if version != 1:
        mon = child(root, "Monitoring")
        try:
            interval = int(child_text(mon, "RefreshInterval"))
        except ValueError:
            interval = 2**31 - 1
        i["monitoring"] = (interval, [element_text(x) for x in list(child(mon, "Registers") or [])])
    elif child(root, "Monitoring") is not None:
        i["ignored_monitoring"] = True
    return i


# ---------------------------------------------------------------------------
# Register logic used by the checks
# ---------------------------------------------------------------------------


class Device:
    def __init__(self, d):
        self.d = d
        self.regs = d["registers"]
        self.by_uid = {}
        for r in self.regs:
            self.by_uid.setdefault(r["uid"], r)
        self.values = {}

    def set_value(self, uid, value):
        self.values[uid] = value
        self._bound = None

    def env(self, value, overrides=None):
        # Every register is bound, later ones replacing earlier ones of the same upper-cased name.
        if getattr(self, "_bound", None) is None:
            bound = {"TRUE": 1.0, "FALSE": 0.0, "PI": math.pi, "X": 0.0, "Y": 0.0}
            for r in self.regs:
                bound[r["uid"].upper()] = float(self.values.get(r["uid"], UNKNOWN))
            self._bound = bound
        env = dict(self._bound)
        env["VALUE"] = single(float(value))
        for uid, v in (overrides or {}).items():
            env[uid.upper()] = float(v)
        return env

    def evaluate(self, text, value, overrides=None):
        return round_result(evaluate_node(parse(text), self.env(value, overrides)))

    def execute(self, s, value, overrides=None):
        if s is None or s[0] == "C":
            return 0
        if s[0] == "E":
            return self.evaluate(s[1], value, overrides)
        if s[0] == "IF":
            branch = s[2] if self.evaluate(s[1], value, overrides) != 0 else s[3]
            return self.execute(branch, value, overrides)
        selected = str(self.evaluate(s[1], value, overrides))
        for case_value, st in s[2]:
            if case_value.lower() == selected.lower():
                return self.execute(st, value, overrides)
        return self.execute(s[3], value, overrides)

    def in_range(self, r, value, overrides=None):
        if r["lo"] is not None and r["lo"][0] != "C" and self.execute(r["lo"], value, overrides) == 0:
            return False
        if r["hi"] is not None and r["hi"][0] != "C":
            return self.execute(r["hi"], value, overrides) != 0
        return True

    def compose(self, r):
        text = ""
        for uid in reversed(r["comp"]):
            v = self.values.get(uid, UNKNOWN)
            text += str(abs(v)).rjust(4, "0")
        return int(text) if text else 0


def expression_texts(r):
    texts = []
    for key in ("w", "d", "dyn", "lo", "hi", "tf", "rf"):
        texts += statement_texts(r[key])
    if r["rep"] and r["rep"][0] == "dec" and r["rep"][1]:
        texts.append(r["rep"][1])
    return texts


def limit_numbers(r):
    numbers = set()
    for s in (r["lo"], r["hi"]):
        for text in statement_texts(s):
            for m in re.finditer(r"(?<![A-Za-z0-9_.])-?\s*\d+(?:\.\d+)?", text):
                try:
                    numbers.add(int(float(m.group().replace(" ", ""))))
                except ValueError:
                    pass
    return numbers


def referenced(dev, texts, exclude):
    names = set()
    for text in texts:
        try:
            names_in(parse(text), names)
        except ExpressionError:
            pass
    uids = {r["uid"].upper(): r["uid"] for r in dev.regs}
    return sorted({uids[n] for n in names if n in uids and uids[n] != exclude})


def candidate_values(dev, uid, limit=16):
    """Values worth trying for a register that another register depends on."""
    r = dev.by_uid[uid]
    if r["rep"] and r["rep"][0] == "enum":
        values = []
        for value, _ in r["rep"][1]:
            try:
                values.append(int(value))
            except ValueError:
                pass
        return values[:limit]
    base = dev.values.get(uid, 0)
    return [base]


SIMPLE_BOUND = re.compile(r"^\s*VALUE\s*(>=|<=|=|>|<)\s*([+-]?\d{1,12})\s*$", re.IGNORECASE)


def simple_start_value(r):
    lowest, highest = -(2**63), 2**63 - 1
    for s in (r["lo"], r["hi"]):
        m = SIMPLE_BOUND.match(s[1]) if s is not None and s[0] == "E" else None
        if not m:
            continue
        op, n = m.group(1), int(m.group(2))
        if op in (">=", ">", "="):
            lowest = max(lowest, n + (1 if op == ">" else 0))
        if op in ("<=", "<", "="):
            highest = min(highest, n - (1 if op == "<" else 0))
    return max(lowest, min(highest, 0)) if lowest <= highest else lowest


def scan_range(dev, r, overrides):
    """The 16-bit values inside the register's range. The scan looks around
    the numbers of the limits and the values of the registers they name, and
    widens to every 16-bit value when the range reaches past that window."""
    anchors = limit_numbers(r) | {dev.values.get(r["uid"], 0)}
    anchors |= set((overrides or {}).values())
    for uid in referenced(dev, statement_texts(r["lo"]) + statement_texts(r["hi"]), r["uid"]):
        anchors.add(dev.values.get(uid, 0))
    low = max(-32768, min(anchors) - 64)
    high = min(32767, max(anchors) + 64)
    if dev.in_range(r, low, overrides) or dev.in_range(r, high, overrides):
        low, high = -32768, 32767
    return [v for v in range(low, high + 1) if dev.in_range(r, v, overrides)]


# ---------------------------------------------------------------------------
# Checks
# ---------------------------------------------------------------------------


class Report:
    def __init__(self):
        self.errors = []
        self.warnings = []

    def error(self, where, text):
        self.errors.append(f"{where}: {text}")

    def warn(self, where, text):
        self.warnings.append(f"{where}: {text}")


def check_device(name, d, report, extension_value):
    dev = Device(d)
    regs = d["registers"]
    physical = [r for r in regs if r["kind"] == "phys"]

    # Identifiers, mnemonics and addresses.
    seen = {}
    for r in regs:
        uid = r["uid"]
        if not NAME.match(uid):
            report.error(name, f"identifier {uid!r} is not a valid expression name")
        if uid.upper() in BUILTIN_VARIABLES or uid.upper() in FUNCTIONS1 or uid.upper() in FUNCTIONS2 or uid.upper() == "IF":
            report.error(name, f"identifier {uid!r} shadows a name of the expression language")
        if uid.upper() in seen:
            report.error(name, f"identifier {uid!r} repeats {seen[uid.upper()]!r} (case ignored)")
        seen[uid.upper()] = uid
    mnemonics = {}
    for r in regs:
        if not r["mnem"]:
            report.error(name, f"{r['uid']} has no mnemonic")
        elif r["mnem"] in mnemonics:
            report.error(name, f"mnemonic {r['mnem']!r} of {r['uid']} repeats that of {mnemonics[r['mnem']]}")
        mnemonics.setdefault(r["mnem"], r["uid"])
        if not r["name"]:
            report.warn(name, f"{r['uid']} has no expanded name")
    addresses = {}
    for r in physical:
        if r["addr"] in addresses:
            report.error(name, f"{r['uid']} and {addresses[r['addr']]} share address {r['addr']}")
        addresses[r["addr"]] = r["uid"]
    if "HR_DPPO" in dev.by_uid and dev.by_uid["HR_DPPO"]["mnem"].upper() != "DPPO":
        report.error(name, "HR_DPPO must have the mnemonic DPPO")
    for uid in ("HR_ID", "HR_VERSAO_SW"):
        if uid not in dev.by_uid:
            report.error(name, f"the main window reads {uid}, which the description lacks")

    def must_exist(uid, what):
        if uid not in dev.by_uid:
            report.error(name, f"{what} names {uid!r}, which is no register")

    # References.
    for r in regs:
        if r["base"]:
            must_exist(r["base"], f"base register of {r['uid']}")
        if r["after"] and r["after"][0] == "list":
            for uid in r["after"][1]:
                must_exist(uid, f"after-write rule of {r['uid']}")
        if r["after"] and r["after"][0] == "interval":
            first, last = r["after"][1], r["after"][2]
            if not any(first <= a <= last for a in addresses):
                report.error(name, f"address interval {first}..{last} of {r['uid']} holds no register")
            if first > last:
                report.error(name, f"address interval {first}..{last} of {r['uid']} is empty")
        for uid in r["comp"]:
            must_exist(uid, f"composition of {r['uid']}")
            if uid in dev.by_uid and dev.by_uid[uid]["kind"] != "phys":
                report.error(name, f"component {uid} of {r['uid']} is not a physical register")
        if r["kind"] == "virt" and not r["comp"]:
            report.warn(name, f"virtual register {r['uid']} has no components")
        if r["before"] is not None and not r["before"]:
            report.warn(name, f"{r['uid']} asks for confirmation with an empty message")
    for slot, uid in d["ident_regs"].items():
        must_exist(uid, f"identification register {slot}")
    must_exist(d["address_reg"], "communication register Address")
    must_exist(d["auth"], "protection register Autentication")
    must_exist(d["pers"], "protection register Personalization")

    # Expressions: syntax, names, exact case.
    upper_uids = {r["uid"].upper(): r["uid"] for r in regs}
    for r in regs:
        texts = expression_texts(r)
        for s in (r["w"], r["d"], r["dyn"], r["lo"], r["hi"], r["tf"], r["rf"]):
            if s is not None and s[0] == "SW":
                for value, _ in s[2]:
                    if not re.fullmatch(r"-?(0|[1-9]\d*)", value):
                        report.error(name, f"{r['uid']}: case value {value!r} can never match a selector")
        for text in texts:
            try:
                tree = parse(text)
            except ExpressionError as e:
                report.error(name, f"{r['uid']}: {e}")
                continue
            for n in names_in(tree, set()):
                if n in BUILTIN_VARIABLES:
                    continue
                if n not in upper_uids:
                    report.error(name, f"{r['uid']}: {text!r} names {n}, which is no register")
                elif upper_uids[n] not in text:
                    report.error(name, f"{r['uid']}: {text!r} names {upper_uids[n]} in another letter case; "
                                 "the dependency search would miss it")

    # Start values as a simulator picks them: 0, moved into the range when a
    # limit is a simple bound on VALUE ("VALUE >= 1"); other limits are not
    # evaluated. Every start value must then lie inside its full range.
    for r in physical:
        dev.set_value(r["uid"], simple_start_value(r))
    for r in physical:
        try:
            if not dev.in_range(r, dev.values[r["uid"]]):
                report.error(name, f"{r['uid']}: no start value inside its range")
        except ExpressionError:
            pass
        if not -32768 <= dev.values[r["uid"]] <= 32767:
            report.error(name, f"{r['uid']}: start value {dev.values[r['uid']]} does not fit a 16-bit register")
    for r in regs:
        if r["kind"] == "virt":
            dev.set_value(r["uid"], dev.compose(r))

    # Recognition: the crosswise version match on the start values.
    ident = d["ident_regs"]
    dec = lambda v: v - int(math.fmod(v, 10))  # noqa: E731
    if all(u in dev.values for u in ident.values()):
        if dev.values[ident["DeviceIdentifier"]] != d["id"]:
            report.error(name, f"{ident['DeviceIdentifier']} starts at {dev.values[ident['DeviceIdentifier']]}, not {d['id']}")
        if dec(dev.values[ident["HardwareVersion"]]) != dec(d["firmware"]):
            report.error(name, f"{ident['HardwareVersion']} starts at {dev.values[ident['HardwareVersion']]}: "
                         f"recognition wants the decade of FirmwareVersion {d['firmware']}")
        if dec(dev.values[ident["FirmwareVersion"]]) != dec(d["hardware"]):
            report.error(name, f"{ident['FirmwareVersion']} starts at {dev.values[ident['FirmwareVersion']]}: "
                         f"recognition wants the decade of HardwareVersion {d['hardware']}")

    # Start values must show: an enumeration needs an association for them.
    for r in regs:
        if r["rep"] and r["rep"][0] == "enum":
            values = [v for v, _ in r["rep"][1]]
            if len(set(values)) != len(values):
                report.error(name, f"{r['uid']}: enumeration repeats a value")
            for v in values:
                if not re.fullmatch(r"-?(0|[1-9]\d*)", v):
                    report.error(name, f"{r['uid']}: enumeration value {v!r} is not how a value prints")
            if str(dev.values.get(r["uid"], 0)) not in values:
                report.error(name, f"{r['uid']}: start value {dev.values.get(r['uid'])} has no representation")

    # Per register: enumerations against ranges, exponents, formula pairs.
    for r in physical:
        texts = statement_texts(r["lo"]) + statement_texts(r["hi"]) + statement_texts(r["tf"]) + statement_texts(r["rf"])
        if r["rep"] and r["rep"][0] == "dec" and r["rep"][1]:
            texts.append(r["rep"][1])
        inputs = referenced(dev, texts, r["uid"])
        combos = list(itertools.product(*[candidate_values(dev, u) for u in inputs]))[:256]
        needs_scan = (r["rep"] and r["rep"][0] == "enum") or (r["tf"] is not None and r["rf"] is not None)
        for combo in combos:
            overrides = dict(zip(inputs, combo))
            if r["rep"] and r["rep"][0] == "dec" and r["rep"][1]:
                try:
                    n = dev.evaluate(r["rep"][1], dev.values.get(r["uid"], 0), overrides)
                    if not 0 <= n <= 6:
                        report.error(name, f"{r['uid']}: exponent {r['rep'][1]!r} gives {n} with {overrides}")
                except ExpressionError as e:
                    report.error(name, f"{r['uid']}: exponent fails: {e}")
            if not needs_scan:
                continue
            in_range = scan_range(dev, r, overrides)
            if not in_range:
                report.error(name, f"{r['uid']}: empty range with {overrides}")
                continue
            if r["rep"] and r["rep"][0] == "enum":
                values = {v for v, _ in r["rep"][1]}
                missing = [v for v in in_range if str(v) not in values]
                if missing:
                    report.error(name, f"{r['uid']}: values {missing[:5]}... of the range have no representation "
                                 f"with {overrides}")
            if r["tf"] is not None and r["rf"] is not None:
                for v in in_range:
                    shown = dev.execute(r["tf"], v, overrides)
                    back = dev.execute(r["rf"], shown, overrides)
                    if back != v:
                        report.error(name, f"{r['uid']}: raw {v} shows as {shown} and comes back as {back} "
                                     f"with {overrides}")
                        break
        if (r["tf"] is None) != (r["rf"] is None):
            report.error(name, f"{r['uid']}: a transformation formula without its reverse")

    # Writable virtual registers must split back into their components.
    for r in regs:
        if r["kind"] == "virt" and r["w"] not in (None, FALSE_S) and r["w"] != ("E", "FALSE"):
            for comp in r["comp"]:
                c = dev.by_uid.get(comp)
                if c and c["target"].lower() not in ("", "int", "integer"):
                    report.error(name, f"{r['uid']} is writable but component {comp} is not a decimal register")

    # Password and protection.
    pw = d["password"]
    if not re.fullmatch(r"\d+", pw):
        report.error(name, f"DefaultPassword {pw!r} is not a decimal integer")
    elif pw != NO_PASSWORD:
        if int(pw) > 32767:
            report.error(name, f"DefaultPassword {pw} does not fit the signed 16-bit access code")
        auth = dev.by_uid.get(d["auth"])
        if auth and not dev.in_range(auth, int(pw)):
            report.error(name, f"DefaultPassword {pw} is outside the range of {d['auth']}")

    # Batch preparatory writes must be inside the ranges.
    prep = {"HR_OULL": 0, "HR_OUHL": 1000, "HR_OULL2": 0, "HR_OUHL2": 1000}
    present = {u: v for u, v in prep.items() if u in dev.by_uid}
    for uid, v in present.items():
        if not dev.in_range(dev.by_uid[uid], v, present):
            report.error(name, f"the batch writes {v} to {uid}, outside its range")
    if "HR_TYPE" in dev.by_uid:
        for v in (0, 1):
            if not dev.in_range(dev.by_uid["HR_TYPE"], v):
                report.error(name, f"the batch writes {v} to HR_TYPE, outside its range")

    # Extension address.
    if extension_value is None:
        report.error(name, f"extensions.ini has no entry for device identifier {d['id']}")
    else:
        address = extension_value - d["id"] - EXTENSION_OFFSET
        if not 0 <= address <= 65535:
            report.error(name, f"extension address {address} is not a register address")
        elif address in addresses:
            report.warn(name, f"extension address {address} is also the address of {addresses[address]}")
        d["extension"] = address

    # Communication.
    comm = d["comm"]
    if not comm["BaudRate"] or not comm["DataBits"] or not comm["Parity"] or not comm["StopBits"]:
        report.error(name, "a serial settings list is empty")
    if comm["protocol"]["read"] not in comm["commands"] or comm["protocol"]["write"] not in comm["commands"]:
        report.error(name, "default read or write command is not among the supported commands")

    return dev


def check_interface(name, i, dev, report):
    d = dev.d
    if i["version"] == 1 and i.get("ignored_monitoring"):
        report.warn(name, "a version 1 interface description has a Monitoring element, which is ignored")
    category_ids = [c[0] for c in i["categories"]]
    if len(set(category_ids)) != len(category_ids):
        report.error(name, "category identifiers repeat")
    for uid in i["order"]:
        if uid not in category_ids:
            report.error(name, f"Order names the unknown category {uid}")
    shown = set()
    for cat_uid, cat_name, screens in i["categories"]:
        if not screens:
            report.warn(name, f"category {cat_uid} has no screen")
        for scr_uid, scr_name, regs in screens:
            if not regs:
                report.warn(name, f"screen {scr_uid} has no register")
            if len(regs) > MAX_SCREEN:
                report.warn(name, f"screen {scr_uid} lists {len(regs)} registers")
            if len(set(regs)) != len(regs):
                report.error(name, f"screen {scr_uid} lists a register twice")
            mnems = [dev.by_uid[u]["mnem"] for u in regs if u in dev.by_uid]
            if len(set(mnems)) != len(mnems):
                report.error(name, f"screen {scr_uid} shows two registers with one mnemonic")
            for uid in regs:
                shown.add(uid)
                if uid not in dev.by_uid:
                    report.error(name, f"screen {scr_uid} names {uid!r}, which is no register")
    if i["monitoring"] is not None:
        interval, regs = i["monitoring"]
        if interval == 2**31 - 1:
            report.warn(name, "no refresh interval")
        for uid in regs:
            if uid not in dev.by_uid:
                report.error(name, f"monitoring names {uid!r}, which is no register")
        decimal_users = [u for u in regs if u in dev.by_uid and dev.by_uid[u]["rep"]
                         and dev.by_uid[u]["rep"][0] == "dec" and "HR_DPPO" in dev.by_uid[u]["rep"][1]]
        if decimal_users and "HR_DPPO" not in regs:
            report.warn(name, "monitored values use HR_DPPO, which the monitoring list does not read")
    if i["monitoring"] is not None:
        shown |= set(i["monitoring"][1])
    for r in d["registers"]:
        if r["uid"] not in shown and r["d"] not in (("E", "FALSE"), ("E", "false")):
            if not any(r["uid"] in x["comp"] for x in d["registers"]):
                report.warn(name, f"{r['uid']} is displayable but on no screen")


def main():
    repository = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(repository, "data")
    folder = os.path.join(data, "descriptors")
    ini = configparser.ConfigParser(inline_comment_prefixes=(";",))
    ini.read(os.path.join(data, "extensions.ini"), encoding="utf-8")
    extensions = {}
    if ini.has_section("IRQ"):
        for key, value in ini.items("IRQ"):
            try:
                extensions[int(key)] = int(value)
            except ValueError:
                pass

    report = Report()
    devices, interfaces = [], []
    for file in sorted(os.listdir(folder)):
        path = os.path.join(folder, file)
        warnings = []
        try:
            if file.endswith(".kdd"):
                devices.append((file, read_device(path, warnings)))
            elif file.endswith(".kid"):
                interfaces.append((file, read_interface(path)))
        except (ReadError, ET.ParseError, ValueError, TypeError) as e:
            report.error(file, f"unreadable: {e}")
        for w in warnings:
            report.warn(file, w)

    checked = []
    for file, d in devices:
        numbers = (d["id"], d["model_version"], d["hardware"], d["firmware"])
        dev = check_device(file, d, report, extensions.get(d["id"]))
        partners = [(f, i) for f, i in interfaces if i["numbers"] == numbers]
        if len(partners) != 1:
            report.error(file, f"{len(partners)} interface descriptions have the numbers {numbers}")
        for f, i in partners:
            check_interface(f, i, dev, report)
        checked.append((file, d, numbers))
    for f, i in interfaces:
        if not any(n == i["numbers"] for _, _, n in checked):
            report.error(f, f"no device description has the numbers {i['numbers']}")
    ids = [d["id"] for _, d in devices]
    if len(set(ids)) != len(ids):
        report.warn("descriptors", "two descriptions share a device identifier")

    for file, d, numbers in checked:
        regs = d["registers"]
        print(f"{file}: id {d['id']} version {d['model_version']} hw {d['hardware']} fw {d['firmware']} "
              f"(file version {d['version']}), {d['about'][1]!r}, password {d['password']}, "
              f"extension {d.get('extension')}, {sum(r['kind'] == 'phys' for r in regs)} physical + "
              f"{sum(r['kind'] == 'virt' for r in regs)} virtual registers")
    for w in report.warnings:
        print("warning:", w)
    for e in report.errors:
        print("error:", e)
    print(f"{len(report.errors)} error(s), {len(report.warnings)} warning(s)")
    return 1 if report.errors else 0


if __name__ == "__main__":
    sys.exit(main())
