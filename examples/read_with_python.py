#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Reads a message with Python's email package, an independent reader, and prints what it
found: the main headers decoded, every part with its type, charset, file name and decoded
body, and any defect it met."""
import email
import email.policy
import sys

with open(sys.argv[1], "rb") as f:
    message = email.message_from_binary_file(f, policy=email.policy.default)
for name in ("From", "To", "Subject", "In-Reply-To", "References"):
    if message[name] is not None:
        print(f"{name}: {message[name]}")
for part in message.walk():
    print(f"part {part.get_content_type()} charset={part.get_content_charset()}"
          f" filename={part.get_filename()}")
    for defect in part.defects:
        print(f"  defect: {type(defect).__name__}")
    if part.is_multipart():
        continue
    content = part.get_content()
    if isinstance(content, bytes):
        content = repr(content)
    for line in str(content).splitlines():
        print(f"  | {line}")
