# Prints an INI file as one JSON object {section: {key: value}}, read with
# Python's own configparser (keys keep their letter case).
import configparser
import json
import sys

parser = configparser.ConfigParser(interpolation=None, strict=True)
parser.optionxform = str
with open(sys.argv[1], encoding="utf-8") as file:
    parser.read_file(file)
print(json.dumps({section: dict(parser[section]) for section in parser.sections()}))
