#!/usr/bin/python3
"""Writes the sample firmware images and the firmware test fixtures.

    data/firmwares/              images the programs ship as examples:
        KM-800_v102.hex          USB HID model 800, 16-byte records
        KD-269_v201.hex          USB HID model 69, 32-byte records; firmware
                                 201 needs bootloader 9 (was 4)
        KP-199_v121.cbin         serial model 99, Modbus image
        KW-512_v110.cbin         serial model 512, Modbus image
    tests/fixtures/firmware/     small files, each named after the defect it
                                 carries (the tests pair each with the error
                                 code the loader must give)

A hex image is Intel HEX text with CR LF line ends: an extended linear
address record, the data records, then the 16-byte header record at device
address 0xFFFFFFF0 ("Z", model low byte, 0x2044, 0x0810, bootloader,
firmware version, all little-endian) and the end-of-file record.

A Modbus image (".cbin") is a 12-byte header (payload length big-endian, the
payload's Modbus CRC-16 high byte first, the bootloader identifier as four
hexadecimal digits, the firmware version big-endian) and the payload.

The output is deterministic: running the script twice gives the same bytes.
Run it from anywhere with python3 scripts/make-sample-firmware.py and commit
what it writes.
"""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLES = os.path.join(ROOT, "data", "firmwares")
FIXTURES = os.path.join(ROOT, "tests", "fixtures", "firmware")

HEADER_ADDRESS = 0xFFFFFFF0
USB_VENDOR = 0x2044
USB_PRODUCT = 0x0810

# --------------------------------------------------------------------------
# Intel HEX
# --------------------------------------------------------------------------


def record(record_type, address, data, checksum_error=0):
    """One Intel HEX line without its line end."""
    body = bytes([len(data), (address >> 8) & 0xFF, address & 0xFF, record_type]) + bytes(data)
    checksum = (-sum(body) + checksum_error) & 0xFF
    return ":" + (body + bytes([checksum])).hex().upper()


def extended_address(upper):
    return record(4, 0, [(upper >> 8) & 0xFF, upper & 0xFF])


def end_of_file():
    return record(1, 0, [])


def header(model, bootloader, firmware, marker=ord("Z"), vendor=USB_VENDOR, product=USB_PRODUCT):
    values = [marker, model & 0xFF,
              vendor & 0xFF, vendor >> 8,
              product & 0xFF, product >> 8,
              bootloader & 0xFF, bootloader >> 8,
              firmware & 0xFF, firmware >> 8]
    return bytes(values + [0xFF] * 6)


def header_lines(header_bytes):
    return [extended_address(HEADER_ADDRESS >> 16), record(0, HEADER_ADDRESS & 0xFFFF, header_bytes)]


def payload(length, seed):
    """Deterministic bytes that look like code rather than a pattern."""
    state = seed & 0xFFFFFFFF
    out = bytearray()
    for _ in range(length):
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        out.append((state >> 16) & 0xFF)
    return bytes(out)


def data_lines(start, data, record_size):
    """Data records from byte address start, with extended address records
    whenever the upper address half changes."""
    lines = []
    upper = None
    for offset in range(0, len(data), record_size):
        address = start + offset
        if address >> 16 != upper:
            upper = address >> 16
            lines.append(extended_address(upper))
        lines.append(record(0, address & 0xFFFF, data[offset:offset + record_size]))
    return lines


def hex_text(lines):
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def hex_image(model, bootloader, firmware, start, data, record_size=16, header_bytes=None):
    if header_bytes is None:
        header_bytes = header(model, bootloader, firmware)
    return data_lines(start, data, record_size) + header_lines(header_bytes) + [end_of_file()]


# --------------------------------------------------------------------------
# Modbus image
# --------------------------------------------------------------------------


def modbus_crc(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def cbin(bootloader_text, firmware, data, declared_length=None, crc=None):
    length = len(data) if declared_length is None else declared_length
    checksum = modbus_crc(data) if crc is None else crc
    return (length.to_bytes(4, "big") + checksum.to_bytes(2, "big") + bootloader_text.encode("latin-1")
            + firmware.to_bytes(2, "big") + data)


# --------------------------------------------------------------------------
# Outputs
# --------------------------------------------------------------------------


def samples():
    return {
        # Model 800: application from device address 0x2000, two bytes per
        # address, so from byte address 0x4000.
        "KM-800_v102.hex": hex_text(hex_image(800, 48, 102, 0x4000, payload(2048, 800))),
        # Model 69 with firmware 201 runs on bootloader 9.
        "KD-269_v201.hex": hex_text(hex_image(69, 9, 201, 0x3A20, payload(2048, 69), record_size=32)),
        "KP-199_v121.cbin": cbin("0150", 121, payload(4000, 99)),
        "KW-512_v110.cbin": cbin("0050", 110, payload(6000, 512)),
    }


def fixtures():
    """File name -> contents. Hex fixtures are for model 800 (bootloader 48)
    unless named otherwise; ".cbin" fixtures for model 99 (bootloader 336)."""
    code = payload(64, 1)
    good = hex_image(800, 48, 102, 0x4000, code)
    body = data_lines(0x4000, code, 16)
    files = {}

    files["valid_header.hex"] = hex_text(good)
    files["valid_32_byte_records.hex"] = hex_text(hex_image(800, 48, 102, 0x4000, payload(128, 2), 32))
    files["valid_lf_line_ends.hex"] = "".join(line + "\n" for line in good).encode("ascii")
    files["valid_lines_after_end_record.hex"] = hex_text(good + ["this is not a record", ":FF"])
    files["header_version_rule_model69.hex"] = hex_text(hex_image(69, 9, 201, 0x3A20, code))

    files["empty.hex"] = b""
    files["bad_checksum.hex"] = hex_text(body[:2] + [record(0, 0x4010, code[16:32], checksum_error=1)]
                                         + header_lines(header(800, 48, 102)) + [end_of_file()])
    files["bad_checksum_32_byte_record.hex"] = hex_text(
        body[:1] + [record(0, 0x4000, code[:32], checksum_error=1)] + header_lines(header(800, 48, 102))
        + [end_of_file()])
    files["data_record_20_bytes.hex"] = hex_text(body[:1] + [record(0, 0x4000, payload(20, 3))]
                                                 + header_lines(header(800, 48, 102)) + [end_of_file()])
    files["zero_length_data_record.hex"] = hex_text(body[:1] + [record(0, 0x4000, [])] + [end_of_file()])
    files["record_type_6.hex"] = hex_text(body + [record(6, 0, [0x00])] + header_lines(header(800, 48, 102))
                                          + [end_of_file()])
    files["odd_digit_count.hex"] = hex_text(body[:1] + [body[1] + "0"] + [end_of_file()])
    files["non_hex_digit.hex"] = hex_text(body[:1] + [body[1][:11] + "G" + body[1][12:]] + [end_of_file()])
    files["length_beyond_line.hex"] = hex_text(body[:1] + [":10401000" + code[:8].hex().upper() + "00"]
                                               + [end_of_file()])
    files["missing_colon.hex"] = hex_text(body[:1] + [body[1][1:]] + [end_of_file()])
    files["blank_line.hex"] = hex_text(body[:1] + [""] + body[1:] + header_lines(header(800, 48, 102))
                                       + [end_of_file()])
    files["extended_address_one_byte.hex"] = hex_text([record(4, 0, [0xFF])] + body[1:] + [end_of_file()])
    files["binary_junk.hex"] = bytes(payload(300, 4)) + b"\r\n" + hex_text(good)

    files["without_header.hex"] = hex_text(body + [end_of_file()])
    files["header_after_end_record.hex"] = hex_text(body + [end_of_file()] + header_lines(header(800, 48, 102)))
    files["header_marker_not_z.hex"] = hex_text(hex_image(800, 48, 102, 0x4000, code,
                                                          header_bytes=header(800, 48, 102, marker=ord("Y"))))
    files["header_other_model.hex"] = hex_text(hex_image(800, 48, 102, 0x4000, code,
                                                         header_bytes=header(801, 48, 102)))
    files["header_wrong_vendor.hex"] = hex_text(hex_image(800, 48, 102, 0x4000, code,
                                                          header_bytes=header(800, 48, 102, vendor=0x2045)))
    files["header_wrong_product.hex"] = hex_text(hex_image(800, 48, 102, 0x4000, code,
                                                           header_bytes=header(800, 48, 102, product=0x0811)))
    files["header_other_bootloader.hex"] = hex_text(hex_image(800, 49, 102, 0x4000, code))

    image = payload(500, 5)
    files["valid.cbin"] = cbin("0150", 121, image)
    files["valid_trailing_bytes.cbin"] = cbin("0150", 121, image, declared_length=400,
                                              crc=modbus_crc(image[:400]))
    files["valid_wrong_extension.bin"] = cbin("0150", 121, image)
    files["valid_upper_case_extension.CBIN"] = cbin("0150", 121, image)
    files["empty.cbin"] = b""
    files["shorter_than_header.cbin"] = cbin("0150", 121, image)[:11]
    files["zero_payload_length.cbin"] = cbin("0150", 121, image, declared_length=0)
    files["payload_length_beyond_file.cbin"] = cbin("0150", 121, image, declared_length=501)
    files["lying_length_4_gib.cbin"] = cbin("0150", 121, image, declared_length=0xFFFFFFFF)
    changed = bytearray(cbin("0150", 121, image))
    changed[12 + 250] ^= 0x01
    files["payload_byte_changed.cbin"] = bytes(changed)
    files["bootloader_not_hex.cbin"] = cbin("01G0", 121, image)
    files["other_bootloader.cbin"] = cbin("0160", 121, image)
    return files


def write_all(folder, files):
    os.makedirs(folder, exist_ok=True)
    for name, contents in sorted(files.items()):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(contents)


def main():
    write_all(SAMPLES, samples())
    write_all(FIXTURES, fixtures())
    return 0


if __name__ == "__main__":
    sys.exit(main())
