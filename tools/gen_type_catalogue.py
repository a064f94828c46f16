#!/usr/bin/env python3
"""Generates engine/core/catalogue/type_catalogue_table.inc from tools/type_catalogue.txt.

Usage: python3 tools/gen_type_catalogue.py [repository root]

Reads only tools/type_catalogue.txt and writes only engine/core/catalogue/type_catalogue_table.inc.
Checks the catalogue while it goes: the step count of every block, the folder and type
counts, unique hashes, and that every parent hash names a type the catalogue registers.
"""
import os
import sys

from generated_output import Output

# --check: compare with the committed file instead of writing it (exit 1 when they differ).
CHECK = '--check' in sys.argv[1:]
_ARGS = [a for a in sys.argv[1:] if a != '--check']
ROOT = _ARGS[0] if _ARGS else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
SOURCE = os.path.join(ROOT, 'tools', 'type_catalogue.txt')
TARGET = os.path.join(ROOT, 'engine', 'core', 'catalogue', 'type_catalogue_table.inc')

BLOCK_SIZES = [9, 7, 4, 8, 56, 1, 11, 74, 193, 6, 26, 24, 35, 5, 11, 7, 30, 4, 14, 32, 71, 2, 612, 27, 6, 1]
SCRIPT_BLOCKS = {23, 25, 26}
SCRIPT_FOLDERS = {'TypeInfo::Object::Script::' + f for f in ('HostFunction', 'Enum', 'Struct', 'Intrinsic')}
OPTION_KINDS = {
    'TypeInfo::Resource::JXGL::ModelData': 'E_StepModelData',
    'TypeInfo::RenderNode::3D::StaticScreenLayout': 'E_StepStaticScreenLayout',
    'TypeInfo::RenderNode::PostEffect::Apply': 'E_StepPostEffectApply',
}
NAMED_ANIMATION = {'TypeInfo::Object::Animation::Data::%s::%s' % (k, f)
                   for k in ('Model', 'Camera', 'Shape') for f in ('G1A', 'Memory')}
TABLE_ONLY = {'TypeInfo::Resource::System::TaskGraphFile', 'TypeInfo::Resource::System::RenderGraphFile',
              'TypeInfo::Object::Sprite::TextData', 'TypeInfo::Object::Sprite::TexPatternAnimData'}


def path_hash(text):
    h, m = 0, 1
    for b in text.encode('utf-8'):
        if b > 127:
            b -= 256
        m = (m * 31) & 0xFFFFFFFF
        h = (h + b * m) & 0xFFFFFFFF
    return h




def main():
    steps = []      # dicts in registration order
    further = {}    # path -> [further parent paths]
    quoted = {}     # path -> hash
    kinds = []
    block = 0
    lines = []
    for raw in open(SOURCE, encoding='utf-8'):
        if raw.strip() == '' or raw.lstrip().startswith('#'):
            continue
        if raw[0] in ' \t' and lines:
            lines[-1] += ' ' + raw.strip()  # a continuation of the line above
        else:
            lines.append(raw.strip())
    for line in lines:
        if line.startswith('block '):
            block = int(line.split()[1])
        elif line.startswith('parents '):
            path, rest = line[len('parents '):].split(' = ')
            further[path] = [p.strip() for p in rest.split(',')]
        elif line.startswith('hash '):
            path, value = line[len('hash '):].split(' = ')
            quoted[path] = int(value, 16)
        elif line.startswith('kinds: '):
            kinds = [k.strip() for k in line[len('kinds: '):].split(',')]
        else:
            parent, rest = line.split(': ', 1)
            for item in rest.split(', '):
                name, *flags = item.split('/')
                path = name if parent == '' else parent + '::' + name
                steps.append({'block': block, 'parent': parent, 'name': name, 'path': path, 'flags': flags})

    def hash_of(path):
        return quoted.get(path, path_hash(path))

    # Checks: block sizes, counts, unique paths and hashes.
    for b, size in enumerate(BLOCK_SIZES, 1):
        got = sum(1 for s in steps if s['block'] == b)
        assert got == size, 'block %d has %d steps, wants %d' % (b, got, size)
    own = [s for s in steps if s['block'] not in SCRIPT_BLOCKS]
    assert len(own) == 657 and sum('folder' in s['flags'] for s in own) == 105
    assert len(kinds) == 128
    assert len({s['path'] for s in steps}) == len(steps), 'a path repeats'
    hashes = {hash_of(s['path']) for s in steps if 'shaderkinds' not in s['flags']} | {path_hash(
        'TypeInfo::Object::Render::State::3D::Shader::' + k) for k in kinds}
    assert len(hashes) == len(steps) - 1 + len(kinds), 'a hash repeats'
    assert all(p in {s['path'] for s in steps} for s in further for p in further[s] + [s])

    rows = []
    for s in steps:
        path, flags = s['path'], s['flags']
        if 'shaderkinds' in flags:
            kind, form = 'E_StepShaderKinds', 'E_FormScript'
        elif 'folder' in flags:
            kind, form = 'E_StepFolder', 'E_FormNamed'
        elif s['parent'] in SCRIPT_FOLDERS:
            kind, form = 'E_StepScriptType', 'E_FormScript'
        else:
            kind = OPTION_KINDS.get(path, 'E_StepType')
            assert ('option' in flags) == (path in OPTION_KINDS)
            if s['block'] in SCRIPT_BLOCKS:
                form = 'E_FormScript'
            elif (s['parent'] == 'TypeInfo::Object::Render::State::3D::Shader' or path in NAMED_ANIMATION
                  or path == 'TypeInfo::Object::Container::List::Array'):
                form = 'E_FormNamed'
            elif path in TABLE_ONLY or path.startswith('TypeInfo::Object::DopeSheet::'):
                form = 'E_FormTableOnly'
            else:
                form = 'E_FormConstructed'
        argument = 'E_ArgNone'
        if 'arg=null' in flags:
            argument = 'E_ArgNullPointer'
        elif 'arg=application' in flags:
            argument = 'E_ArgApplication'
        elif kind in ('E_StepModelData', 'E_StepStaticScreenLayout', 'E_StepPostEffectApply'):
            argument = 'E_ArgOptions'
        subtree = path.split('::')[1] if '::' in path else ''
        flavour = {'Resource': 'E_FlavourResource', 'TaskNode': 'E_FlavourTaskNode',
                   'RenderNode': 'E_FlavourRenderNode'}.get(subtree, 'E_FlavourObject')
        if kind in ('E_StepFolder', 'E_StepScriptType', 'E_StepShaderKinds'):
            flavour = 'E_FlavourNull' if kind != 'E_StepShaderKinds' else 'E_FlavourObject'
        parents = [hash_of(s['parent'])] if s['parent'] else []
        parents += [hash_of(p) for p in further.get(path, [])]
        assert len(parents) <= 3
        parents += [0] * (3 - len(parents))
        display = path if kind != 'E_StepShaderKinds' else s['parent'] + '::*'
        rows.append('QUON_CATALOGUE_STEP(%d, %s, %s, %s, %s, 0x%08XU, 0x%08XU, 0x%08XU, 0x%08XU, "%s", %d)' % (
            s['block'], kind, form, flavour, argument, hash_of(path) if kind != 'E_StepShaderKinds' else 0,
            parents[0], parents[1], parents[2], display, len(s['parent']) + 2 if s['parent'] else 0))

    shader = 'TypeInfo::Object::Render::State::3D::Shader'
    with Output(TARGET, ROOT, CHECK) as out:
        out.write('// Generated by tools/gen_type_catalogue.py from tools/type_catalogue.txt. Do not edit.\n')
        out.write('// QUON_CATALOGUE_STEP(block, kind, form, flavour, argument, hash, parent0, parent1,\n')
        out.write('//                     parent2, "path", name offset)\n')
        out.write('// QUON_SHADER_KIND(hash, "path", name offset)\n')
        out.write('#ifdef QUON_CATALOGUE_STEP\n')
        out.write('\n'.join(rows) + '\n')
        out.write('#endif\n#ifdef QUON_SHADER_KIND\n')
        for k in kinds:
            p = shader + '::' + k
            out.write('QUON_SHADER_KIND(0x%08XU, "%s", %d)\n' % (path_hash(p), p, len(shader) + 2))
        out.write('#endif\n')
    print('%d steps, %d type infos %s %s' % (len(rows), len(rows) - 1 + len(kinds),
                                         'checked against' if CHECK else 'written to', TARGET))


if __name__ == '__main__':
    main()
