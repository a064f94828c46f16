#!/usr/bin/env python3
"""Generates engine/script/host/host_function_table.inc from tools/host_functions.txt.

Usage: python3 tools/gen_host_function_table.py [repository root]

One QUON_HOST_FUNCTION row per host function, in registration order, with the namespace and
class of its type info, its full script name, signature code, type path hash and argument
documentation. Checks while it goes: 578 unique full names, unique type path hashes and
one underscore in every signature code. The documentation is for tools and is not compared
with the signature code.
"""
import io
import os
import re
import sys

# --check: compare with the committed file instead of writing it (exit 1 when they differ).
CHECK = '--check' in sys.argv[1:]
_ARGS = [a for a in sys.argv[1:] if a != '--check']
ROOT = _ARGS[0] if _ARGS else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
SOURCE = os.path.join(ROOT, 'tools', 'host_functions.txt')
TARGET = os.path.join(ROOT, 'engine', 'script', 'host', 'host_function_table.inc')

EXPECTED_COUNT = 578
# Groups whose type infos live with the engine-bound code.
ENGINE_GROUPS = {'animation', 'audio', 'graph', 'motiongraph', 'placeable', 'shader', 'ui', 'view'}
# Function names that already are their class name.
CLASS_NAME_AS_IS = {'quon::placeable::model::CExecuteCustomCallback'}


def path_hash(text):
    h, m = 0, 1
    for byte in text.encode('ascii'):
        c = byte - 256 if byte >= 128 else byte
        m = (m * 31) & 0xFFFFFFFF
        h = (h + c * m) & 0xFFFFFFFF
    return h


def c_string(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def attribute(text):
    if '"' in text or '<' in text or '>' in text:
        sys.exit('documentation text needs an entity other than &amp;: ' + text)
    return text.replace('&', '&amp;')


def parse_side(side):
    if side == '-':
        return []
    items = []
    for item in side.split(';'):
        parts = item.split('|')
        items.append((parts[0], parts[1], parts[2] if len(parts) > 2 else ''))
    return items


def documentation(code, inputs, outputs, effect):
    if not inputs and not outputs:
        return effect if code == '_' else ''
    text = ''
    for wrapper, items in (('Inputs', inputs), ('Outputs', outputs)):
        if not items:
            continue
        text += '<%s>' % wrapper
        for name, kind, description in items:
            text += '<Element Name="%s" Type="%s" Description="%s" ></Element>' % (
                attribute(name), attribute(kind), attribute(description))
        text += '</%s>' % wrapper
    return text



class Output(io.StringIO):
    """The generated text: written to `path`, or with --check compared with what it holds."""

    def __init__(self, path):
        super().__init__()
        self.path = path

    def __exit__(self, *exc):
        text = self.getvalue()
        if exc[0] is None:
            if CHECK:
                try:
                    with open(self.path, encoding='utf-8', newline='') as old:
                        same = old.read() == text
                except OSError:
                    same = False
                if not same:
                    sys.exit('%s is not what %s generates: run it and commit the result'
                             % (os.path.relpath(self.path, ROOT), os.path.basename(sys.argv[0])))
            else:
                with open(self.path, 'w', encoding='utf-8', newline='\n') as out:
                    out.write(text)
        return super().__exit__(*exc)

def main():
    rows = []
    names = set()
    hashes = {}
    for line in open(SOURCE, encoding='ascii'):
        line = line.rstrip('\n')
        if not line or line.startswith('#'):
            continue
        full_name, code, inputs, outputs, effect = line.split('\t')
        if full_name in names:
            sys.exit('repeated host function ' + full_name)
        names.add(full_name)
        parts = full_name.split('::')
        if parts[0] != 'quon' or len(parts) < 3:
            sys.exit('not a host function name: ' + full_name)
        groups, function = parts[1:-1], parts[-1]
        prefix = 'quon::impl_jxgl::script::hf_typeinfo' if groups[0] in ENGINE_GROUPS else 'quon::script::hf_typeinfo'
        namespace = '::'.join([prefix] + groups)
        class_name = function if full_name in CLASS_NAME_AS_IS else 'C' + function
        inputs, outputs = parse_side(inputs), parse_side(outputs)
        if code.count('_') != 1:
            sys.exit('%s: signature code %s needs one underscore' % (full_name, code))
        type_hash = path_hash('TypeInfo::Object::Script::HostFunction::' + full_name)
        if type_hash in hashes:
            sys.exit('%s and %s share the type path hash 0x%08X' % (hashes[type_hash], full_name, type_hash))
        hashes[type_hash] = full_name
        rows.append('QUON_HOST_FUNCTION(%s, %s, %s, %s, 0x%08XU,\n    %s)' % (
            namespace, class_name, c_string(full_name), c_string(code), type_hash,
            c_string(documentation(code, inputs, outputs, effect))))
    if len(rows) != EXPECTED_COUNT:
        sys.exit('%d host functions, expected %d' % (len(rows), EXPECTED_COUNT))
    with Output(TARGET) as out:
        out.write('// Generated by tools/gen_host_function_table.py from tools/host_functions.txt. Do not edit.\n')
        out.write('// QUON_HOST_FUNCTION(namespace, class, "full name", "signature code", type path hash,\n')
        out.write('//                    "argument documentation")\n')
        out.write('\n'.join(rows) + '\n')


if __name__ == '__main__':
    main()
