#!/usr/bin/env python3
"""Folds catalogue rows (where<TAB>text<TAB>NAME=type:value;...) into the statement registry.

Usage: fold_sql_texts.py REGISTRY_DIR FILE.tsv...
A row's values written into its text become typed holes with the written value as their
sample; one- and two-letter capitals stay fixed (flags and ticket types), as do literals
that do not stand beside a column.  Rows already in the registry are left as they are.
"""
import os, re, sys

TOKEN = re.compile(r"\s+|'(?:[^']|'')*'|:[A-Za-z_]\w*|\d+(?:\.\d+)?|\.\d+|[A-Za-z_][\w$]*(?:\.[A-Za-z_*][\w$]*)?"
                   r"|\"[^\"]*\"|<>|!=|<=|>=|\|\||.", re.S)
DATE = re.compile(r"^(\d{1,4}[-/.]\d{1,2}[-/.]\d{1,4})( \d{1,2}:\d{2}(:\d{2})?)?$")
COMPARE = {'=', '<>', '!=', '<', '>', '<=', '>='}
KIND = {'int': 'number', 'float': 'number', 'str': 'text', 'date': 'date'}


def tokens(sql):
    return [m.group(0) for m in TOKEN.finditer(sql)]


def significant(toks, i, step):
    i += step
    while 0 <= i < len(toks) and toks[i].isspace():
        i += step
    return i


def column(tok):
    return tok.split('.')[-1].upper()


def holes_of_written(sql, taken=()):
    """The text with its written values made holes, and the holes' samples."""
    toks = tokens(sql)
    out, samples, used = list(toks), [], {n.upper() for n in taken}

    def name(base):
        n, k = base, 2
        while n in used:
            n, k = f'{base}_{k}', k + 1
        used.add(n)
        return n

    def is_literal(t):
        return t.startswith("'") or re.fullmatch(r'\d+(\.\d+)?|\.\d+', t) is not None

    def kind_of(t):
        if not t.startswith("'"):
            return 'number', t
        v = t[1:-1].replace("''", "'")
        if re.fullmatch(r'[A-Z]{1,2}', v):
            return None, v
        return ('date' if DATE.match(v) else 'text'), v

    lists = []  # per open parenthesis: the names of its items, or None when not a value list
    i = 0
    while i < len(toks):
        t = toks[i]
        p = significant(toks, i, -1)
        prev = toks[p] if p >= 0 else ''
        if t == '(':
            before = toks[p].upper() if p >= 0 else ''
            bb = toks[significant(toks, p, -1)].upper() if p > 0 else ''
            if before == 'VALUES':
                lists.append({'names': insert_columns(toks, p), 'n': 0})
            elif bb in ('FROM', 'JOIN', 'PROCEDURE') and re.fullmatch(r'[A-Za-z_][\w$]*', toks[p]):
                lists.append({'names': [], 'n': 0})
            else:
                lists.append(None)
        elif t == ')' and lists:
            lists.pop()
        elif t == ',' and lists and lists[-1] is not None:
            lists[-1]['n'] += 1
        elif is_literal(t) and lists and lists[-1] is not None and prev in ('(', ','):
            nx = toks[significant(toks, i, 1)] if significant(toks, i, 1) < len(toks) else ''
            kind, value = kind_of(t)
            if kind and nx in (',', ')'):
                L = lists[-1]
                n = name(L['names'][L['n']].upper() if L['n'] < len(L['names']) else f"ARG{L['n'] + 1}")
                out[i] = ':' + n
                samples.append((n, kind, value))
            i += 1
            continue
        prev = toks[p] if p >= 0 else ''
        if is_literal(t) and prev in COMPARE:
            c = significant(toks, p, -1)
            col = toks[c] if c >= 0 else ''
            kind, value = kind_of(t)
            if kind and re.fullmatch(r'[A-Za-z_][\w$]*(\.[A-Za-z_][\w$]*)?', col):
                n = name(column(col))
                out[i] = ':' + n
                samples.append((n, kind, value))
        elif t.upper() == 'IN' and significant(toks, i, 1) < len(toks) and toks[significant(toks, i, 1)] == '(':
            # a list of written keys becomes one key-list hole
            j, items, k = significant(toks, i, 1), [], significant(toks, significant(toks, i, 1), 1)
            while k < len(toks) and re.fullmatch(r'\d+', toks[k]):
                items.append(toks[k])
                k = significant(toks, k, 1)
                if k < len(toks) and toks[k] == ',':
                    k = significant(toks, k, 1)
                else:
                    break
            if items and k < len(toks) and toks[k] == ')':
                c = significant(toks, i, -1)
                n = name(column(toks[c]) if c >= 0 else 'KEYS')
                for x in range(j + 1, k):
                    out[x] = ''
                out[j + 1] = ':' + n
                samples.append((n, 'keys', ','.join(items)))
                i = k
        i += 1
    return ''.join(out), samples


def insert_columns(toks, values_at):
    """The column list before VALUES, or none."""
    k = significant(toks, values_at, -1)
    if k < 0 or toks[k] != ')':
        return []
    names = []
    while k >= 0 and toks[k] != '(':
        if re.fullmatch(r'[A-Za-z_][\w$]*', toks[k]):
            names.insert(0, toks[k])
        k -= 1
    return names


def holes_of_params(params):
    samples = []
    for p in filter(None, params.split(';')):
        n, tv = p.split('=', 1)
        t, v = tv.split(':', 1)
        samples.append((n, KIND[t], v))
    return samples


def statement_name(where, text):
    if re.fullmatch(r'[A-Za-z_]\w*', where) and not re.fullmatch(r'ThinQuery\d*|ThinTemp\d*', where):
        return where
    toks = [t for t in tokens(text) if not t.isspace()]
    verb = toks[0].upper()
    obj = ''
    up = [t.upper() for t in toks]
    for key in ('FROM', 'INTO', 'PROCEDURE'):
        if key in up and verb != 'UPDATE':
            obj = toks[up.index(key) + 1]
            break
    if verb == 'UPDATE':
        obj = toks[1]
    return f'{verb.capitalize()}_{obj.upper()}'


def variant_name(base, text, taken):
    a = [t.upper() for t in tokens(base) if not t.isspace()]
    b = [t for t in tokens(text) if not t.isspace()]
    i = 0
    while i < min(len(a), len(b)) and a[i] == b[i].upper():
        i += 1
    words = [re.sub(r'\W', '', t.split('.')[-1]).upper() for t in b[i:i + 6]]
    words = [w for w in dict.fromkeys(words) if w and w not in ('ORDER', 'BY', 'WHERE', 'AND', 'SET', 'SELECT', 'FROM')][:2]
    n = '_'.join(words) or 'V'
    k, out = 2, n
    while out in taken or out == '':
        out, k = f'{n}_{k}', k + 1
    return out


def sample_line(samples):
    def esc(v):
        return v.replace('\\', '\\\\').replace(';', '\\;')
    return ';'.join(f'{n}={k}' if v is None else f'{n}={k}:{esc(v)}' for n, k, v in samples)


def text_holes(text):
    """The :NAME holes outside quotes, upper-cased, in order."""
    out = []
    for i, part in enumerate(text.split("'")):
        if i % 2 == 0:
            out += [m.upper() for m in re.findall(r'(?<![\w:]):([A-Za-z_]\w*)', part)]
    return list(dict.fromkeys(out))


def main():
    reg, files = sys.argv[1], sys.argv[2:]
    statements = {}   # name -> {'area', 'variants': [[vname, text, [wheres], [sample lines]]]}
    order = []
    for path in files:
        area = os.path.basename(path)[len('sql_texts'):-len('.tsv')].lstrip('_') or 'main'
        for line in open(path, encoding='utf-8'):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            where, text, params = (line.split('\t') + ['', ''])[:3]
            samples = holes_of_params(params) if params else []
            text, written = holes_of_written(text, [n for n, _, _ in samples])
            samples += written
            declared = {n.upper() for n, _, _ in samples}
            for n in text_holes(text):
                if n not in declared:
                    declared.add(n)
                    samples.append((n, 'number' if n.endswith('UNIQUENUM') else 'text', None))
            nm = statement_name(where, text)
            st = statements.get(nm)
            if st is None:
                st = statements[nm] = {'area': area, 'variants': []}
                order.append(nm)
            for v in st['variants']:
                if v[1] == text:
                    if where not in v[2]:
                        v[2].append(where)
                    if sample_line(samples) not in v[3]:
                        v[3].append(sample_line(samples))
                    break
            else:
                vname = '' if not st['variants'] else variant_name(st['variants'][0][1], text,
                                                                    {v[0] for v in st['variants']})
                st['variants'].append([vname, text, [where], [sample_line(samples)]])
    by_area = {}
    for nm in order:
        by_area.setdefault(statements[nm]['area'], []).append(nm)
    for area, names in by_area.items():
        with open(os.path.join(reg, area + '.stmts'), 'w', encoding='utf-8') as f:
            f.write('# Statements the client sends: a name, the kinds of user that may send it, and its variants.\n'
                    '# A variant: "variant NAME" (none for the first), "where" it is sent from, its "text" with\n'
                    '# holes :NAME, and "holes NAME=kind:sample;..." (kinds: number, text, date, keys; \\; for a\n'
                    '# semicolon and \\\\ for a backslash in a sample) for each\n'
                    '# set of sample values the schema tests prepare it with.\n')
            for nm in names:
                f.write(f'\nstatement {nm}\nkinds ALL\n')
                for vname, text, wheres, sample_lines in statements[nm]['variants']:
                    if vname:
                        f.write(f'variant {vname}\n')
                    for w in wheres:
                        f.write(f'where {w}\n')
                    f.write(f'text {text}\n')
                    for s in sample_lines:
                        if s:
                            f.write(f'holes {s}\n')


if __name__ == '__main__':
    main()
