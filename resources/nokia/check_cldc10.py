#!/usr/bin/env python3
"""Refuses class files that a CLDC 1.0 phone refuses: any use of float or
double (constants, field and method types, instructions, arrays) and any
reference to java.lang.Float, java.lang.Double or java.lang.ref.

usage: check_cldc10.py CLASSES_FOLDER
Prints one line per finding and exits 1 when there is any."""
import os
import struct
import sys

# Instructions that work on float or double values.
FLOAT_OPCODES = {
    0x0B: "fconst_0", 0x0C: "fconst_1", 0x0D: "fconst_2", 0x0E: "dconst_0", 0x0F: "dconst_1",
    0x17: "fload", 0x18: "dload", 0x22: "fload_0", 0x23: "fload_1", 0x24: "fload_2",
    0x25: "fload_3", 0x26: "dload_0", 0x27: "dload_1", 0x28: "dload_2", 0x29: "dload_3",
    0x30: "faload", 0x31: "daload", 0x38: "fstore", 0x39: "dstore", 0x43: "fstore_0",
    0x44: "fstore_1", 0x45: "fstore_2", 0x46: "fstore_3", 0x47: "dstore_0", 0x48: "dstore_1",
    0x49: "dstore_2", 0x4A: "dstore_3", 0x51: "fastore", 0x52: "dastore", 0x62: "fadd",
    0x63: "dadd", 0x66: "fsub", 0x67: "dsub", 0x6A: "fmul", 0x6B: "dmul", 0x6E: "fdiv",
    0x6F: "ddiv", 0x72: "frem", 0x73: "drem", 0x76: "fneg", 0x77: "dneg", 0x86: "i2f",
    0x87: "i2d", 0x89: "l2f", 0x8A: "l2d", 0x8B: "f2i", 0x8C: "f2l", 0x8D: "f2d", 0x8E: "d2i",
    0x8F: "d2l", 0x90: "d2f", 0x95: "fcmpl", 0x96: "fcmpg", 0x97: "dcmpl", 0x98: "dcmpg",
    0xAE: "freturn", 0xAF: "dreturn",
}
# Fixed instruction lengths other than 1; switches and wide are decoded apart.
LENGTHS = {0x10: 2, 0x11: 3, 0x12: 2, 0x13: 3, 0x14: 3, 0x84: 3, 0xA9: 2, 0xB9: 5, 0xBA: 5,
           0xBB: 3, 0xBC: 2, 0xBD: 3, 0xC0: 3, 0xC1: 3, 0xC5: 4, 0xC6: 3, 0xC7: 3, 0xC8: 5,
           0xC9: 5}
LENGTHS.update({op: 2 for op in range(0x15, 0x1A)})
LENGTHS.update({op: 2 for op in range(0x36, 0x3B)})
LENGTHS.update({op: 3 for op in range(0x99, 0xA9)})
LENGTHS.update({op: 3 for op in range(0xB2, 0xB9)})
NEWARRAY = 0xBC
NEWARRAY_TYPES = {6: "float[]", 7: "double[]"}
FORBIDDEN_CLASSES = ("java/lang/Float", "java/lang/Double")
FORBIDDEN_PACKAGE = "java/lang/ref/"


class ClassReader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, fmt):
        values = struct.unpack_from(">" + fmt, self.data, self.pos)
        self.pos += struct.calcsize(">" + fmt)
        return values[0] if len(values) == 1 else values

    def skip(self, n):
        self.pos += n


def float_types(descriptor):
    """The float/double types a field or method descriptor uses."""
    found = set()
    i = 0
    while i < len(descriptor):
        c = descriptor[i]
        if c == "L":
            i = descriptor.index(";", i)
        elif c in "FD":
            found.add("float" if c == "F" else "double")
        i += 1
    return found


def instructions(code):
    """(offset, opcode, operand byte) of every instruction."""
    pc = 0
    while pc < len(code):
        op = code[pc]
        if op == 0xAA:  # tableswitch
            base = pc + 1 + (3 - pc % 4)
            low, high = struct.unpack_from(">ii", code, base + 4)
            length = base + 12 + 4 * (high - low + 1) - pc
        elif op == 0xAB:  # lookupswitch
            base = pc + 1 + (3 - pc % 4)
            pairs = struct.unpack_from(">i", code, base + 4)[0]
            length = base + 8 + 8 * pairs - pc
        elif op == 0xC4:  # wide
            length = 6 if code[pc + 1] == 0x84 else 4
            op = code[pc + 1]
        else:
            length = LENGTHS.get(op, 1)
        yield pc, op, code[pc + 1] if pc + 1 < len(code) else None
        pc += length


def check(path):
    r = ClassReader(open(path, "rb").read())
    if r.take("I") != 0xCAFEBABE:
        return [f"{path}: not a class file"]
    r.skip(4)
    count = r.take("H")
    utf8, classes, name_and_types, findings = {}, [], [], []
    i = 1
    while i < count:
        tag = r.take("B")
        if tag == 1:
            n = r.take("H")
            utf8[i] = r.data[r.pos:r.pos + n].decode("utf-8", "replace")
            r.skip(n)
        elif tag in (3, 4):
            r.skip(4)
            if tag == 4:
                findings.append("float constant")
        elif tag in (5, 6):
            r.skip(8)
            if tag == 6:
                findings.append("double constant")
            i += 1
        elif tag == 7:
            classes.append(r.take("H"))
        elif tag in (8, 16, 19, 20):
            r.skip(2)
        elif tag == 12:
            name_and_types.append(r.take("HH"))
        elif tag in (9, 10, 11, 17, 18):
            r.skip(4)
        elif tag == 15:
            r.skip(3)
        else:
            return [f"{path}: unknown constant tag {tag}"]
        i += 1
    for index in classes:
        name = utf8.get(index, "").lstrip("[").removeprefix("L").removesuffix(";")
        if name in FORBIDDEN_CLASSES or name.startswith(FORBIDDEN_PACKAGE):
            findings.append(f"class {name}")
    for name, descriptor in name_and_types:
        for t in sorted(float_types(utf8.get(descriptor, ""))):
            findings.append(f"{t} in {utf8.get(name)}{utf8.get(descriptor)}")
    r.skip(6)
    r.skip(2 * r.take("H"))  # interfaces
    for kind in ("field", "method"):
        for _ in range(r.take("H")):
            _, name, descriptor, attributes = r.take("HHHH")
            for t in sorted(float_types(utf8.get(descriptor, ""))):
                findings.append(f"{t} in {kind} {utf8.get(name)} {utf8.get(descriptor)}")
            for _ in range(attributes):
                attribute, length = r.take("HI")
                end = r.pos + length
                if utf8.get(attribute) == "Code":
                    r.skip(4)
                    code_length = r.take("I")
                    code = r.data[r.pos:r.pos + code_length]
                    for pc, op, operand in instructions(code):
                        if op in FLOAT_OPCODES:
                            findings.append(f"{FLOAT_OPCODES[op]} in {utf8.get(name)} at {pc}")
                        elif op == NEWARRAY and operand in NEWARRAY_TYPES:
                            findings.append(f"new {NEWARRAY_TYPES[operand]} in {utf8.get(name)} at {pc}")
                r.pos = end
    return [f"{path}: uses {f}" for f in dict.fromkeys(findings)]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check_cldc10.py CLASSES_FOLDER")
    findings = []
    for folder, _, files in sorted(os.walk(sys.argv[1])):
        for name in sorted(files):
            if name.endswith(".class"):
                findings += check(os.path.join(folder, name))
    for line in findings:
        print(line)
    sys.exit(1 if findings else 0)


if __name__ == "__main__":
    main()
