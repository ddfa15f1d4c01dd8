#!/usr/bin/env python3
"""The Varnet update procedure written straight to a raw MIDI port of the guest kernel, without
Talvion: the rig's own writer, which proves the rig (every byte arrives, the device paces the
writer, the pauses reach the device) and gives the benchmark its reference.

    raw-midi-update.py PORT FIRMWARE [--status-only]

PORT is a raw MIDI device such as /dev/snd/midiC0D0, opened for reading and writing at once so
that the device's answer is not lost. Writes block while the driver's buffer is full, and the
output is drained before every pause, so that a pause starts when the last byte has left; each section is written in one go.
Prints the procedure's times and exits with 0 when the device gave its status answer.
"""
import fcntl
import os
import select
import struct
import sys
import time

PREFIX = bytes([0xF0, 0x00, 0x6B, 0x2D, 0x7F, 0x55, 0x51])
STATUS_REPLY = PREFIX + bytes([0x05, 0x00, 0x00, 0x03, 0xF7])
CHUNK = 12
# SNDRV_RAWMIDI_IOCTL_DRAIN: _IOW('W', 0x31, int), for the output stream (0).
DRAIN = 0x40045731


def command(code):
    return PREFIX + bytes([code, 0xF7])


def pack_seven_bit(chunk):
    packed = bytearray()
    for start in range(0, len(chunk), 7):
        group = chunk[start:start + 7]
        top = 0
        for i, byte in enumerate(group):
            top |= ((byte >> 7) & 1) << (6 - i)
        packed.append(top)
        packed.extend(byte & 0x7F for byte in group)
    return bytes(packed)


def data_messages(image, start, end):
    for position in range(start, end, CHUNK):
        yield PREFIX + bytes([0x03]) + pack_seven_bit(image[position:min(position + CHUNK, end)]) + bytes([0xF7])


def write_all(fd, data):
    view = memoryview(data)
    while view:
        view = view[os.write(fd, view):]


def drain(fd):
    fcntl.ioctl(fd, DRAIN, struct.pack("i", 0))


def wait_for_reply(fd, timeout):
    deadline = time.monotonic() + timeout
    matched = 0
    while True:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            return False
        for byte in os.read(fd, 256):
            matched = matched + 1 if byte == STATUS_REPLY[matched] else 0
            if matched == len(STATUS_REPLY):
                return True


def main():
    port, firmware = sys.argv[1], sys.argv[2]
    with open(firmware, "rb") as f:
        image = f.read()
    section = min(len(image), (int.from_bytes(image[0:3], "big") + 2) * 3)

    fd = os.open(port, os.O_RDWR)
    # The driver passes on the device's answers only once the input has been read or polled.
    select.select([fd], [], [], 0)
    started = time.monotonic()
    sent = 0

    def send(message):
        nonlocal sent
        write_all(fd, message)
        sent += len(message)

    # Each section goes in one write, which keeps the driver's buffer full while the device takes
    # it: 6.1's raw MIDI write makes its bytes visible to the driver before it has copied them
    # in, and a driver that has caught up with the writer sends whatever the buffer held there.
    send(command(0x00) + b"".join(data_messages(image, 0, section)))
    drain(fd)
    time.sleep(0.1)
    send(b"".join(data_messages(image, section, len(image))) + command(0x04))
    drain(fd)
    upload_end = time.monotonic()

    # The burn phase: six passes of 1.6 s.
    time.sleep(9.6)
    answered = False
    for attempt in range(10):
        send(command(0x05))
        drain(fd)
        time.sleep(0.5)
        if wait_for_reply(fd, 0.5):
            answered = True
            break
    if answered:
        send(command(0x06))
        drain(fd)
    finished = time.monotonic()
    os.close(fd)

    print(f"bytes={sent}")
    print(f"upload_s={upload_end - started:.3f}")
    print(f"total_s={finished - started:.3f}")
    print(f"status_queries={attempt + 1}")
    print(f"answered={'yes' if answered else 'no'}")
    return 0 if answered else 1


if __name__ == "__main__":
    sys.exit(main())
