#!/usr/bin/env python3
"""Generate the callable interface from the operation list.

Reads oplist.txt beside this script and writes
  - the section "operations" of include/zelvo.h (between its markers),
  - src/zelvo/api/apitables.h  (typed group tables, ApiTableSet, bodies),
  - src/zelvo/api/dispatch.cpp (the exported dispatchers, the normal set),
  - tests/api/changing_ops.inc (the exports flagged changes, for the test
    that calls them from inside a running optimisation),
and from reclist.txt (the recording list) the recording wrappers of the
recorded groups in the three widths (src/zelvo/record/zlvr_base.cpp,
zlvrxs.cpp and zlvrxl.cpp for the base group).

  genapi.py            rewrite the outputs
  genapi.py --check    exit 1 when an output differs from what the list gives
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..', '..'))
LIST = os.path.join(HERE, 'oplist.txt')
HEADER = os.path.join(ROOT, 'include', 'zelvo.h')
TABLES_H = os.path.join(HERE, 'apitables.h')
DISPATCH = os.path.join(HERE, 'dispatch.cpp')
CHANGING = os.path.join(ROOT, 'tests', 'api', 'changing_ops.inc')

GROUPS = ['ext', 'bar', 'base', 'ind', 'mip', 'net', 'qp', 'qc']
GROUP_SLOTS = {'ext': 39, 'bar': 2, 'base': 283, 'ind': 1, 'mip': 134,
               'net': 47, 'qp': 9, 'qc': 11}
PREFIX = ['ZLV', 'ZLVS', 'ZLVL']
WIDTH_TYPES = [
    {'NNZ': 'ZLVNNZ', 'CNT': 'ZLVCNT', 'SIZE': 'ZLVSIZE', 'NAMES': 'char **'},
    {'NNZ': 'ZLVSNNZ', 'CNT': 'ZLVSCNT', 'SIZE': 'ZLVSSIZE',
     'NAMES': 'const char *const *'},
    {'NNZ': 'ZLVLNNZ', 'CNT': 'ZLVLCNT', 'SIZE': 'ZLVLSIZE',
     'NAMES': 'const char *const *'},
]
BODY_PREFIX = ['api_', 'apiS_', 'apiL_']
# Function families: the header lists each width's functions family by
# family, under the family's one-line comment.
FAMILIES = [
    ('env', 'Environments, channels and messages'),
    ('param', 'Parameters and parameter sets'),
    ('callback', 'Generic callbacks: registration and the context functions'),
    ('prob', 'Creating, copying and freeing problems'),
    ('file', 'Model, basis, solution and start files'),
    ('opt', 'Optimisers'),
    ('basis', 'Bases, pivoting and the tableau'),
    ('crush', 'Crushing, feasibility checks and sensitivity'),
    ('analysis', 'Conflicts, feasibility relaxation, tuning and presolve'),
    ('rowcol', 'Adding and deleting rows and columns'),
    ('change', 'Changing coefficients, bounds, senses, types and names'),
    ('annotset', 'Annotations, piecewise-linear constraints and objectives: setting'),
    ('ext', 'Extensions: general constraints, caches, inspection and analysis'),
    ('quad', 'Quadratic objectives, quadratic and indicator constraints'),
    ('query', 'Problem data queries'),
    ('soln', 'Solutions, statuses and counters'),
    ('annotquery', 'Objectives and annotations: queries'),
    ('quality', 'Conflicts, infeasibilities, solution quality and statistics'),
    ('mipdata', 'MIP data: types, special ordered sets, priorities, lazy constraints and cuts'),
    ('mipstart', 'MIP starts'),
    ('pool', 'Solution pool'),
    ('mip', 'MIP optimisation and its queries'),
    ('legacyreg', 'Legacy callbacks: registration'),
    ('legacyinfo', 'Legacy callbacks: information queries'),
    ('legacyact', 'Legacy callbacks: branching, cuts and user handles'),
    ('net', 'Network problems'),
    ('sift', 'Sifting work problem, for the sifting callback'),
    ('java', 'Support of the Java bridge'),
]
FAMILY_KEYS = [k for k, _ in FAMILIES]
# Comments the header gives above an operation's first-width prototype.
HEADER_NOTES = {
    'setterminate': [
        'The optimisers poll *flag (a relaxed atomic load) and stop as aborted',
        'by the user while it is nonzero; it stays in force for later solves',
        'until it is cleared or NULL is set. Another thread raises it with an',
        'atomic store, e.g. __atomic_store_n(flag, 1, __ATOMIC_RELAXED) with GCC',
        'or Clang: a plain assignment races with the poll.',
    ],
}

BEGIN = '/* --- begin section: operations (api owner; generated from the operation list) --- */'
END = '/* --- end section: operations --- */'

LINE = re.compile(r'^(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(.*?)\s*\((.*)\)\s*(.*)$')


class Op:
    pass


PARAM = re.compile(r'^(.*?[\s*])([A-Za-z_]\w*)$')


def split_params(text):
    """The (type, name) pairs of a parameter list; name is None where the
    list gives the type alone."""
    text = text.strip()
    if text in ('', 'void'):
        return []
    out = []
    for p in text.split(','):
        p = p.strip()
        m = PARAM.match(p)
        if m and m.group(1).strip() not in ('', 'const', 'volatile', 'struct', 'unsigned'):
            out.append((m.group(1).strip(), m.group(2)))
        else:
            out.append((p, None))
    return out


def read_list():
    ops = []
    for n, raw in enumerate(open(LIST), 1):
        line = raw.strip()
        if not line or line.startswith('#'):
            continue
        m = LINE.match(line)
        if not m:
            sys.exit('%s:%d: cannot read the line' % (LIST, n))
        op = Op()
        op.group, slot, op.stem, op.shape, op.result, params, flags = m.groups()
        op.slot = None if slot == '-' else int(slot)
        pairs = split_params(params)
        op.params = [t for t, _ in pairs]
        op.names = [n for _, n in pairs]
        op.flags = {}
        for f in flags.split():
            k, _, v = f.partition('=')
            op.flags[k] = v
        op.clear = [int(x) for x in op.flags.get('clear', '').split(',') if x]
        op.widths = [0] if op.flags.get('widths') == '0' else [0, 1, 2]
        if 'nowidth0' in op.flags:
            op.widths = [1, 2]
        op.line = n
        ops.append(op)
    return ops


def check_list(ops):
    errors = []
    seen = {}
    for g in GROUPS:
        slots = sorted(o.slot for o in ops if o.group == g)
        stems = [o.stem for o in sorted((o for o in ops if o.group == g),
                                        key=lambda o: o.slot)]
        filled = set(slots)
        if len(filled) != len(slots):
            errors.append('%s: a slot is given twice' % g)
        if slots and max(slots) >= GROUP_SLOTS[g]:
            errors.append('%s: slot beyond the table' % g)
        # Slots follow the case-insensitive order of the stems (the
        # extension and network prefixes are part of the stem).
        keys = [s.lower() for s in stems]
        if keys != sorted(keys):
            errors.append('%s: slots are not in alphabetical order' % g)
    for o in ops:
        if any(n is None for n in o.names) or len(set(o.names)) != len(o.names):
            errors.append('line %d: every parameter of %s needs a name of its own' % (o.line, o.stem))
        key = o.stem.lower()
        if key in seen:
            errors.append('stem %s listed twice' % o.stem)
        seen[key] = o
        if o.group != 'noslot' and o.group not in GROUPS:
            errors.append('line %d: unknown group %s' % (o.line, o.group))
        if o.flags.get('fam') not in FAMILY_KEYS:
            errors.append('line %d: %s has no known family (fam=)' % (o.line, o.stem))
    if errors:
        sys.exit('\n'.join(errors))


def width_type(t, w):
    def repl(m):
        return WIDTH_TYPES[w][m.group(0)]
    return re.sub(r'\b(NNZ|CNT|SIZE|NAMES)\b', repl, t)


def decl(t, name):
    """C declaration of one parameter of type t named name."""
    t = t.strip()
    if t.endswith('*'):
        return t + name
    return t + ' ' + name


def export_params(op, w):
    ps = [width_type(p, w) for p in op.params]
    if op.shape in ('problem', 'channel'):
        ps = ps[1:]
    return ps


def export_names(op):
    return op.names[1:] if op.shape in ('problem', 'channel') else op.names


def slot_params(op, w):
    return [width_type(p, w) for p in op.params]


def export_name(op, w):
    return PREFIX[w] + op.stem


def result_type(op, w):
    return width_type(op.result, w)


def proto(ret, name, params, names=False, header=None):
    """A prototype: parameters named p0, p1, ... (names), by the names the
    list gives (header, a list of names) or by their types alone."""
    if not params:
        args = 'void'
    elif names:
        args = ', '.join(decl(p, 'p%d' % i) for i, p in enumerate(params))
    elif header is not None:
        args = ', '.join(decl(p, n) for p, n in zip(params, header))
    else:
        args = ', '.join(params)
    sep = '' if ret.endswith('*') else ' '
    return '%s%s%s(%s)' % (ret, sep, name, args)


def body_names(op):
    """Body function name per width; widths with one signature share one."""
    names = {}
    sigs = {}
    if 'perwidth' in op.flags:
        return {w: BODY_PREFIX[w] + op.stem for w in (0, 1, 2)}
    for w in (0, 1, 2):
        sig = (canonical(result_type(op, w)),
               tuple(canonical(p) for p in slot_params(op, w)))
        if sig in sigs:
            names[w] = names[sigs[sig]]
        else:
            sigs[sig] = w
            names[w] = BODY_PREFIX[w] + op.stem
    return names


CANON = {'ZLVNNZ': 'int32_t', 'ZLVSNNZ': 'int32_t', 'ZLVLNNZ': 'int64_t',
         'ZLVCNT': 'int32_t', 'ZLVSCNT': 'int64_t', 'ZLVLCNT': 'int64_t',
         'ZLVSIZE': 'int32_t', 'ZLVSSIZE': 'int64_t', 'ZLVLSIZE': 'int64_t'}


def canonical(t):
    """The type as the compiler sees it, to find widths that share a body."""
    return re.sub(r'\b(ZLV[SL]?(NNZ|CNT|SIZE))\b', lambda m: CANON[m.group(1)], t)


def table_name(g, w):
    return 'ApiTable_%s_%d' % (g, w)


def gen_header(ops):
    out = []
    out.append(BEGIN)
    out.append('''/* Handles of the operations below that are not environment objects. */
typedef struct zlvcallbackcontext ZLVCALLBACKCONTEXT;
typedef ZLVCALLBACKCONTEXT *ZLVCALLBACKCONTEXTptr;
typedef struct zlvserializer ZLVSERIALIZER;
typedef ZLVSERIALIZER *ZLVSERIALIZERptr;
typedef const ZLVSERIALIZER *ZLVCSERIALIZERptr;
typedef struct zlvdeserializer ZLVDESERIALIZER;
typedef ZLVDESERIALIZER *ZLVDESERIALIZERptr;
typedef const ZLVDESERIALIZER *ZLVCDESERIALIZERptr;

/* Functions the caller hands to the library. */
typedef void (*ZLVmsgfunction)(void *handle, const char *text);
typedef int (*ZLVcallbackfunction)(ZLVCALLBACKCONTEXTptr context,
                                   ZLVLONG contextid, void *handle);
typedef int (*ZLVmodelasstfunction)(int issueid, const char *message,
                                    void *handle);
typedef int (*ZLVlpcallbackfunction)(ZLVCENVptr env, void *cbdata,
                                     int wherefrom, void *handle);
typedef ZLVlpcallbackfunction ZLVnetcallbackfunction;
typedef ZLVlpcallbackfunction ZLVtuningcallbackfunction;
typedef ZLVlpcallbackfunction ZLVcallbackfunctionlegacy;
typedef int (*ZLVprofcallbackfunction)(ZLVCENVptr env, int phase,
                                       void *handle);
typedef int (*ZLVbranchcallbackfunction)(ZLVCENVptr env, void *cbdata,
                                         int wherefrom, void *handle,
                                         int brtype, int sos, int nodecnt,
                                         int bdcnt, const int *nodebeg,
                                         const int *indices, const char *lu,
                                         const double *bd,
                                         const double *nodeest,
                                         int *useraction_p);
typedef int (*ZLVcutcallbackfunction)(ZLVCENVptr env, void *cbdata,
                                      int wherefrom, void *handle,
                                      int *useraction_p);
typedef int (*ZLVheuristiccallbackfunction)(ZLVCENVptr env, void *cbdata,
                                            int wherefrom, void *handle,
                                            double *objval_p, double *x,
                                            int *checkfeas_p,
                                            int *useraction_p);
typedef int (*ZLVincumbentcallbackfunction)(ZLVCENVptr env, void *cbdata,
                                            int wherefrom, void *handle,
                                            double objval, double *x,
                                            int *isfeas_p,
                                            int *useraction_p);
typedef int (*ZLVsolvecallbackfunction)(ZLVCENVptr env, void *cbdata,
                                        int wherefrom, void *handle,
                                        int *useraction_p);
typedef void (*ZLVdeletenodecallbackfunction)(ZLVCENVptr env, int wherefrom,
                                              void *handle, int seqnum,
                                              void *nodehandle);
typedef int (*ZLVnodecallbackfunction)(ZLVCENVptr env, void *cbdata,
                                       int wherefrom, void *handle,
                                       int *nodeindex_p, int *useraction_p);
''')
    widths = ['32-bit counts and sizes', '64-bit counts and sizes',
              '64-bit nonzero counts, counts and sizes']
    for w in (0, 1, 2):
        out.append('/* ==== %s functions (%s) ==== */' % (PREFIX[w], widths[w]))
        out.append('')
        for key, title in FAMILIES:
            wops = [o for o in ops if w in o.widths and o.flags.get('fam') == key
                    and 'noheader' not in o.flags]
            if not wops:
                continue
            out.append('/* %s. */' % title)
            for o in sorted(wops, key=lambda o: o.stem.lower()):
                note = HEADER_NOTES.get(o.stem) if w == 0 else None
                if note:
                    out.append('/* ' + '\n * '.join(note) + ' */')
                out.append('ZLVLIBAPI %s;' % proto(result_type(o, w),
                                                   export_name(o, w),
                                                   export_params(o, w),
                                                   header=export_names(o)))
            out.append('')
    out.append(END)
    return '\n'.join(out)


def gen_tables_h(ops):
    out = ['''// Generated by genapi.py from oplist.txt; do not edit.
//
// The typed group tables of the three widths, the table set an environment
// points to, and the default bodies that the normal set holds.
#pragma once

#include "zelvo.h"

''']
    for w in (0, 1, 2):
        for g in GROUPS:
            gops = {o.slot: o for o in ops if o.group == g}
            out.append('struct %s {' % table_name(g, w))
            for s in range(GROUP_SLOTS[g]):
                o = gops.get(s)
                if o is None or w not in o.widths:
                    out.append('  void *empty_%d;' % s)
                    continue
                ps = slot_params(o, w)
                ret = result_type(o, w)
                sep = '' if ret.endswith('*') else ' '
                out.append('  %s%s(*%s)(%s);' % (ret, sep, o.stem,
                                                 ', '.join(ps) or 'void'))
            out.append('};')
            out.append('')
    out.append('// 24 group tables at position 8 x width + group.')
    out.append('struct ApiTableSet {')
    for w in (0, 1, 2):
        for g in GROUPS:
            out.append('  const %s *%s%d;' % (table_name(g, w), g, w))
    out.append('};')
    out.append('')
    out.append('// The set of default bodies, installed by the environment constructor.')
    out.append('extern const ApiTableSet api_normal_set;')
    out.append('')
    out.append('// Default bodies of the filled slots.')
    for o in ops:
        if o.group == 'noslot' or 'body' not in o.flags:
            continue
        names = body_names(o)
        done = set()
        for w in o.widths:
            if names[w] in done:
                continue
            done.add(names[w])
            out.append('%s;' % proto(result_type(o, w), names[w],
                                     slot_params(o, w)))
    out.append('')
    return '\n'.join(out)


def zero_of(ret):
    if ret == 'double':
        return '0.0'
    if ret.endswith('*') or ret.endswith('ptr'):
        return 'nullptr'
    return '0'


def gen_dispatch(ops):
    out = ['''// Generated by genapi.py from oplist.txt; do not edit.
//
// The exported functions that dispatch: each reads the table set of the
// environment it is given and tail-calls its slot. Handles and arguments
// are checked by the bodies, not here.
#include <cstddef>

#include "zelvo/api/apitables.h"
#include "zelvo/api/dispatch_support.h"

''']
    for w in (0, 1, 2):
        for g in GROUPS:
            for o in sorted((o for o in ops if o.group == g), key=lambda o: o.slot):
                out.append('static_assert(offsetof(%s, %s) == %d * sizeof(void *));'
                           % (table_name(g, w), o.stem, o.slot)
                           if w in o.widths else
                           '')
    out = [l for l in out if l != '']
    out.append('static_assert(sizeof(ApiTableSet) == 24 * sizeof(void *));')
    out.append('')
    out.append('extern "C" {')
    out.append('')
    for o in ops:
        if o.group == 'noslot':
            continue
        for w in o.widths:
            out.append(gen_dispatcher(o, w))
    out.append('}  // extern "C"')
    out.append('')
    # The normal set.
    for w in (0, 1, 2):
        for g in GROUPS:
            gops = {o.slot: o for o in ops if o.group == g}
            out.append('static const %s normal_%s_%d = {' % (table_name(g, w), g, w))
            for s in range(GROUP_SLOTS[g]):
                o = gops.get(s)
                if o is None or w not in o.widths or 'body' not in o.flags:
                    out.append('    nullptr,')
                else:
                    out.append('    %s,' % body_names(o)[w])
            out.append('};')
    out.append('')
    out.append('const ApiTableSet api_normal_set = {')
    for w in (0, 1, 2):
        for g in GROUPS:
            out.append('    &normal_%s_%d,' % (g, w))
    out.append('};')
    out.append('')
    return '\n'.join(out)


def gen_dispatcher(o, w):
    ps = export_params(o, w)
    ret = result_type(o, w)
    name = export_name(o, w)
    args = ['p%d' % i for i in range(len(ps))]
    head = proto(ret, name, ps, names=True) + ' {'
    lines = [head]
    for c in o.clear:
        lines.append('  if (p%d) *p%d = nullptr;' % (c, c))
    slot = 'api_slot(%%s->tables, &ApiTableSet::%s%d, &%s::%s)' % (
        o.group, w, table_name(o.group, w), o.stem)
    call = ', '.join(args)
    if o.shape in ('status', 'value'):
        fail = '1002' if o.shape == 'status' else zero_of(ret)
        empty = 'ZLV_UNSUPPORTED' if o.shape == 'status' else zero_of(ret)
        lines.append('  if (!p0) return %s;' % fail)
        lines.append('  auto f = %s;' % (slot % 'p0'))
        lines.append('  if (!f) return api_report_unsupported(p0, %s);' % empty)
        lines.append('  return f(%s);' % call)
    elif o.shape == 'object':
        st = int(o.flags['status'])
        lines.append('  if (!p0) {')
        lines.append('    if (p%d) *p%d = 1002;' % (st, st))
        lines.append('    return nullptr;')
        lines.append('  }')
        lines.append('  auto f = %s;' % (slot % 'p0'))
        lines.append('  if (!f) {')
        lines.append('    if (p%d) *p%d = ZLV_UNSUPPORTED;' % (st, st))
        lines.append('    return api_report_unsupported(p0, nullptr);')
        lines.append('  }')
        lines.append('  return f(%s);' % call)
    elif o.shape == 'problem':
        fail = '1002' if ret == 'int' else zero_of(ret)
        empty = 'ZLV_UNSUPPORTED' if ret == 'int' else zero_of(ret)
        lines.append('  ZLVENV *env = api_problem_env(p0);')
        lines.append('  if (!env) return %s;' % fail)
        lines.append('  auto f = %s;' % (slot % 'env'))
        lines.append('  if (!f) return api_report_unsupported(env, %s);' % empty)
        lines.append('  return f(%s);' % ', '.join(['env'] + args))
    elif o.shape == 'channel':
        lines.append('  ZLVENV *env = api_channel_env(p0);')
        lines.append('  if (!env) return 0;')
        lines.append('  auto f = %s;' % (slot % 'env'))
        lines.append('  if (!f) return api_report_unsupported(env, 0);')
        lines.append('  return f(%s);' % ', '.join(['env'] + args))
    elif o.shape == 'envptr':
        lines.append('  if (!p0 || !*p0) return 0;')
        lines.append('  auto f = %s;' % (slot % '(*p0)'))
        lines.append('  if (!f) return api_report_unsupported(*p0, ZLV_UNSUPPORTED);')
        lines.append('  return f(%s);' % call)
    elif o.shape == 'errtext':
        lines.append('  if (!p0) return api_errtext_noenv(p1, p2);')
        lines.append('  auto f = %s;' % (slot % 'p0'))
        lines.append('  if (!f) return api_report_unsupported(p0, nullptr);')
        lines.append('  return f(%s);' % call)
    else:
        sys.exit('line %d: unknown shape %s' % (o.line, o.shape))
    lines.append('}')
    lines.append('')
    return '\n'.join(lines)


def handle_kind(op):
    """How the first arguments of an export name its object: lp (environment
    and problem), lpptr (environment and the address of a problem), prob (a
    problem alone), envptr (the address of an environment), env (an
    environment alone)."""
    if op.shape == 'envptr':
        return 'envptr'
    if op.shape == 'problem':
        return 'prob'
    second = op.params[1] if len(op.params) > 1 else ''
    if second in ('ZLVLPptr', 'ZLVCLPptr'):
        return 'lp'
    if second == 'ZLVLPptr *':
        return 'lpptr'
    return 'env'


def gen_changing(ops):
    """The exports flagged changes, as a list the refusal test expands."""
    out = ['// Generated by genapi.py from oplist.txt; do not edit.',
           '//',
           '// Every export that changes, frees or re-optimises a problem (scope lp)',
           '// or the environment (scope env):',
           '// CHANGING_OP(export, shape, handles, scope).']
    for o in ops:
        scope = o.flags.get('changes')
        if scope is None:
            continue
        for w in o.widths:
            out.append('CHANGING_OP(%s, %s, %s, %s)' % (export_name(o, w), o.shape,
                                                      handle_kind(o), scope or 'lp'))
    out.append('')
    return '\n'.join(out)


def splice_header(text, section, begin=BEGIN, end=END):
    b = text.find(begin)
    e = text.find(end)
    if b < 0 or e < 0:
        sys.exit('include/zelvo.h: the markers of the section "%s" are missing' % begin)
    return text[:b] + section + text[e + len(end):]


# ---- Named constants of the header -----------------------------------------
#
# Read from the library's own tables: the solution status table, the
# problem types and the callback context codes. Every status code needs a
# name below; the generator stops on one without.

CONST_BEGIN = "/* --- begin section: constants (api owner; generated from the library's tables) --- */"
CONST_END = '/* --- end section: constants --- */'
STATUS_TABLE = os.path.join(ROOT, 'src', 'zelvo', 'model', 'query_stat.cpp')
PROBTYPES = os.path.join(ROOT, 'src', 'zelvo', 'model', 'load.h')
CONTEXTS = os.path.join(ROOT, 'src', 'zelvo', 'env', 'callback.h')
LEGACY_CONTEXTS = os.path.join(ROOT, 'src', 'zelvo', 'mip', 'mipuctrl.h')
STATUS_NAMES = {
    1: 'OPTIMAL', 2: 'UNBOUNDED', 3: 'INFEASIBLE', 4: 'INFEASIBLE_OR_UNBOUNDED',
    5: 'OPTIMAL_UNSCALED_INFEAS', 6: 'NON_OPTIMAL', 10: 'ITERATION_LIMIT', 11: 'TIME_LIMIT',
    12: 'OBJECTIVE_LIMIT', 13: 'USER_ABORTED', 14: 'RELAXED_SUM_FEASIBLE',
    15: 'RELAXED_SUM_OPTIMAL', 16: 'RELAXED_COUNT_FEASIBLE', 17: 'RELAXED_COUNT_OPTIMAL',
    18: 'RELAXED_SQUARES_FEASIBLE', 19: 'RELAXED_SQUARES_OPTIMAL', 20: 'OPTIMAL_FACE_UNBOUNDED',
    21: 'PRIMAL_OBJECTIVE_LIMIT', 22: 'DUAL_OBJECTIVE_LIMIT', 23: 'FEASIBLE', 24: 'FIRST_ORDER',
    25: 'DETTIME_LIMIT', 30: 'CONFLICT_FEASIBLE', 31: 'CONFLICT_MINIMAL',
    32: 'CONFLICT_NON_MINIMAL', 33: 'CONFLICT_TIME_LIMIT', 34: 'CONFLICT_ITERATION_LIMIT',
    35: 'CONFLICT_NODE_LIMIT', 36: 'CONFLICT_OBJECTIVE_LIMIT', 37: 'CONFLICT_MEMORY_LIMIT',
    38: 'CONFLICT_USER_ABORT', 39: 'CONFLICT_DETTIME_LIMIT', 41: 'MASTER_NO_CONVERGENCE',
    101: 'MIP_OPTIMAL', 102: 'MIP_OPTIMAL_TOLERANCE', 103: 'MIP_INFEASIBLE',
    104: 'MIP_SOLUTION_LIMIT', 105: 'MIP_NODE_LIMIT_FEASIBLE', 106: 'MIP_NODE_LIMIT_NO_SOLUTION',
    107: 'MIP_TIME_LIMIT_FEASIBLE', 108: 'MIP_TIME_LIMIT_NO_SOLUTION', 109: 'MIP_ERROR_FEASIBLE',
    110: 'MIP_ERROR_NO_SOLUTION', 111: 'MIP_MEMORY_LIMIT_FEASIBLE',
    112: 'MIP_MEMORY_LIMIT_NO_SOLUTION', 113: 'MIP_ABORTED_FEASIBLE', 114: 'MIP_ABORTED_NO_SOLUTION',
    115: 'MIP_OPTIMAL_UNSCALED_INFEAS', 116: 'MIP_ERROR_FEASIBLE_TREE',
    117: 'MIP_ERROR_NO_SOLUTION_NO_TREE', 118: 'MIP_UNBOUNDED', 119: 'MIP_INFEASIBLE_OR_UNBOUNDED',
    120: 'MIP_RELAXED_SUM_FEASIBLE', 121: 'MIP_RELAXED_SUM_OPTIMAL',
    122: 'MIP_RELAXED_COUNT_FEASIBLE', 123: 'MIP_RELAXED_COUNT_OPTIMAL',
    124: 'MIP_RELAXED_SQUARES_FEASIBLE', 125: 'MIP_RELAXED_SQUARES_OPTIMAL',
    126: 'RELAXATION_ABORTED', 127: 'MIP_FEASIBLE', 128: 'POPULATE_SOLUTION_LIMIT',
    129: 'POPULATE_ENUMERATED_OPTIMAL', 130: 'POPULATE_ENUMERATED_TOLERANCE',
    131: 'MIP_DETTIME_LIMIT_FEASIBLE', 132: 'MIP_DETTIME_LIMIT_NO_SOLUTION',
    133: 'RELAXATION_UNBOUNDED', 203: 'MIP_ITERATION_LIMIT_FEASIBLE',
    204: 'MIP_ITERATION_LIMIT_NO_SOLUTION', 301: 'MULTIOBJ_OPTIMAL', 302: 'MULTIOBJ_INFEASIBLE',
    303: 'MULTIOBJ_INFEASIBLE_OR_UNBOUNDED', 304: 'MULTIOBJ_UNBOUNDED',
    305: 'MULTIOBJ_NON_OPTIMAL', 306: 'MULTIOBJ_STOPPED',
}


# Fixed codes the header names without a table elsewhere in the library: the
# objective sense, the basis statuses and the information codes of the callbacks
# (ZLVgetcallbackinfo, ZLVcallbackgetinfoint/long/dbl); (name, code, what).
OBJSENSE = [('MIN', 1, 'minimise'), ('MAX', -1, 'maximise')]
BASIS_STATUS = [('AT_LOWER', 0, 'nonbasic at the lower bound'), ('BASIC', 1, 'basic'),
                ('AT_UPPER', 2, 'nonbasic at the upper bound'),
                ('FREE_SUPER', 3, 'nonbasic free or superbasic')]
CBINFO = [
    ('PRIMAL_OBJ', 1, 'double, primal objective'), ('DUAL_OBJ', 2, 'double, dual objective'),
    ('PRIMAL_INFMEAS', 3, 'double, primal infeasibility'),
    ('DUAL_INFMEAS', 4, 'double, dual infeasibility'),
    ('PRIMAL_FEAS', 5, 'int, 1 when primal feasible'), ('DUAL_FEAS', 6, 'int, 1 when dual feasible'),
    ('ITCOUNT', 7, 'int, iterations'),
    ('CROSSOVER_PPUSH', 8, 'int, crossover primal pushes'),
    ('CROSSOVER_PEXCH', 9, 'int, crossover primal exchanges'),
    ('CROSSOVER_DPUSH', 10, 'int, crossover dual pushes'),
    ('CROSSOVER_DEXCH', 11, 'int, crossover dual exchanges'),
    ('CROSSOVER_SBCNT', 12, 'int, superbasic variables left'),
    ('PRESOLVE_ROWSGONE', 13, 'int, rows removed by presolve'),
    ('PRESOLVE_COLSGONE', 14, 'int, columns removed by presolve'),
    ('PRESOLVE_AGGSUBST', 15, 'int, aggregator substitutions'),
    ('PRESOLVE_COEFFS', 16, 'int, coefficients modified'),
    ('USER_PROBLEM', 17, 'pointer, the user\'s problem under solution'),
    ('TUNING_PROGRESS', 18, 'double, tuning progress'),
    ('ENDTIME', 19, 'double, time at which the time limit ends the run'),
    ('ITCOUNT_LONG', 20, 'long, iterations'),
    ('CROSSOVER_PPUSH_LONG', 21, 'long'), ('CROSSOVER_PEXCH_LONG', 22, 'long'),
    ('CROSSOVER_DPUSH_LONG', 23, 'long'), ('CROSSOVER_DEXCH_LONG', 24, 'long'),
    ('PRESOLVE_AGGSUBST_LONG', 25, 'long'), ('PRESOLVE_COEFFS_LONG', 26, 'long'),
    ('ENDDETTIME', 27, 'double, tick at which the tick limit ends the run'),
    ('STARTTIME', 28, 'double, start time of the run'),
    ('STARTDETTIME', 29, 'double, start tick of the run'),
    ('BEST_INTEGER', 101, 'double, incumbent objective'),
    ('BEST_REMAINING', 102, 'double, best bound of the open nodes'),
    ('NODE_COUNT', 103, 'int, nodes processed'), ('NODES_LEFT', 104, 'int, open nodes'),
    ('MIP_ITERATIONS', 105, 'int, simplex iterations of the search'),
    ('CUTOFF', 106, 'double, cutoff'), ('CLIQUE_COUNT', 107, 'int, clique cuts'),
    ('COVER_COUNT', 108, 'int, cover cuts'), ('MIP_FEAS', 109, 'int, 1 when an incumbent exists'),
    ('FLOWCOVER_COUNT', 110, 'int, flow cover cuts'), ('GUBCOVER_COUNT', 111, 'int, GUB cover cuts'),
    ('IMPLBD_COUNT', 112, 'int, implied-bound cuts'),
    ('PROBE_PHASE', 113, 'int, progress of origin ZLV_CALLBACK_MIP_PROBE'),
    ('PROBE_PROGRESS', 114, 'double, progress of origin ZLV_CALLBACK_MIP_PROBE'),
    ('FRACCUT_COUNT', 115, 'int, Gomory fractional cuts'),
    ('FRACCUT_PROGRESS', 116, 'double, progress of origin ZLV_CALLBACK_MIP_FRAC_CUT'),
    ('DISJCUT_COUNT', 117, 'int, disjunctive cuts'),
    ('DISJCUT_PROGRESS', 118, 'double, progress of origin ZLV_CALLBACK_MIP_DISJ_CUT'),
    ('FLOWPATH_COUNT', 119, 'int, flow path cuts'), ('MIRCUT_COUNT', 120, 'int, MIR cuts'),
    ('FLOWMIR_PROGRESS', 121, 'double, progress of origin ZLV_CALLBACK_MIP_FLOW_MIR'),
    ('ZEROHALFCUT_COUNT', 122, 'int, zero-half cuts'),
    ('MIP_CONTEXT_INT', 123, 'int, the search context\'s second int'),
    ('MIP_CONTEXT_RECORD_INT', 124, 'int, the first int of the context\'s attached record'),
    ('MIP_REL_GAP', 125, 'double, relative gap of incumbent and best bound'),
    ('MCFCUT_COUNT', 126, 'int, multi-commodity flow cuts'),
    ('KAPPA_STABLE', 127, 'double, fraction of stable bases'),
    ('KAPPA_SUSPICIOUS', 128, 'double, fraction of suspicious bases'),
    ('KAPPA_UNSTABLE', 129, 'double, fraction of unstable bases'),
    ('KAPPA_ILLPOSED', 130, 'double, fraction of ill-posed bases'),
    ('KAPPA_MAX', 131, 'double, largest condition number'),
    ('KAPPA_ATTENTION', 132, 'double, attention level'),
    ('LANDPCUT_COUNT', 133, 'int, lift-and-project cuts'), ('USERCUT_COUNT', 134, 'int, user cuts'),
    ('TABLECUT_COUNT', 135, 'int, table cuts'), ('SOLNPOOLCUT_COUNT', 136, 'int, pool cuts'),
    ('BENDERSCUT_COUNT', 137, 'int, Benders cuts'), ('NODE_COUNT_LONG', 140, 'long'),
    ('NODES_LEFT_LONG', 141, 'long'), ('MIP_ITERATIONS_LONG', 142, 'long'),
]
CTXINFO = [
    ('THREAD_ID', 0, 'int/long, index of the calling thread'),
    ('NODE_COUNT', 1, 'int/long, nodes processed'), ('ITCOUNT', 2, 'int/long, simplex iterations'),
    ('BEST_SOL', 3, 'double, incumbent objective'), ('BEST_BND', 4, 'double, best bound'),
    ('THREADS', 5, 'int/long, threads of the run'),
    ('FEASIBLE', 6, 'int/long, 1 when an incumbent exists'),
    ('TIME', 7, 'double, current time'), ('DETTIME', 8, 'double, current tick'),
    ('NODE_UID', 9, 'int/long, id of the node'), ('NODE_DEPTH', 10, 'int/long, depth of the node'),
    ('CANDIDATE_SOURCE', 11, 'int, kind of candidate'), ('RESTARTS', 12, 'int, restarts so far'),
    ('RELAXATION_FLAG', 13, 'int, the relaxation context\'s flag'),
    ('NODES_LEFT', 14, 'int/long, open nodes'),
]


def const_rows(out, prefix, rows):
    for name, code, what in rows:
        out.append('#define %-44s %-5d /* %s */' % (prefix + name, code, what))


def snake(camel):
    return re.sub(r'(?<=[a-z])(?=[A-Z])', '_', camel).upper()


def gen_constants():
    out = [CONST_BEGIN]
    out.append('/* Solution statuses (ZLVgetstat, ZLVgetstatstring), each with its text. */')
    rows = re.findall(r'\{(\d+), "([^"]*)", "[^"]*"\}', open(STATUS_TABLE).read())
    rows.sort(key=lambda r: int(r[0]))
    for code, text in rows:
        code = int(code)
        if code == 0:
            continue
        if code not in STATUS_NAMES:
            sys.exit('status %d of the status table has no name in genapi.py' % code)
        out.append('#define %-44s %-5d /* %s */' % ('ZLV_STAT_' + STATUS_NAMES[code], code, text))
    out.append('')
    out.append('/* Problem types (ZLVgetprobtype, ZLVchgprobtype). */')
    for name, v in re.findall(r'constexpr int32_t ZLV_PROB_(\w+) = (\d+);', open(PROBTYPES).read()):
        out.append('#define %-44s %s' % ('ZLV_PROBTYPE_' + name, v))
    out.append('')
    out.append('/* Contexts of a generic callback (the mask of ZLVcallbacksetfunc, the')
    out.append(' * context id the callback receives). */')
    for name, v in re.findall(r'constexpr int64_t ZLVCB_CTX_(\w+) = (\d+);', open(CONTEXTS).read()):
        out.append('#define %-44s %s' % ('ZLV_CALLBACK_CONTEXT_' + name, v))
    out.append('')
    out.append('/* Origins of a legacy MIP callback (its wherefrom argument). */')
    for name, v in re.findall(r'constexpr int kMipCb(\w+) = (\d+);', open(LEGACY_CONTEXTS).read()):
        out.append('#define %-44s %s' % ('ZLV_CALLBACK_MIP_' + snake(name), v))
    out.append('')
    out.append('/* Objective sense (ZLVchgobjsen, ZLVgetobjsen). */')
    const_rows(out, 'ZLV_OBJSEN_', OBJSENSE)
    out.append('')
    out.append('/* Basis statuses of columns and rows (ZLVgetbase, ZLVcopybase). */')
    const_rows(out, 'ZLV_BASIS_', BASIS_STATUS)
    out.append('')
    out.append('/* Information codes of ZLVgetcallbackinfo (1 to 29: LP-side origins,')
    out.append(' * 101 and up: MIP origins), with the type of the result. */')
    const_rows(out, 'ZLV_CBINFO_', CBINFO)
    out.append('')
    out.append('/* Information codes of a generic callback context')
    out.append(' * (ZLVcallbackgetinfoint, ZLVcallbackgetinfolong, ZLVcallbackgetinfodbl). */')
    const_rows(out, 'ZLV_CALLBACKINFO_', CTXINFO)
    out.append(CONST_END)
    return '\n'.join(out)


# ---- The recording wrappers ------------------------------------------------
#
# reclist.txt holds one row per recorded operation; its head gives the
# format. A row names the int-width data types and, where they differ,
# those of the ZLVS and ZLVL widths (TYPE/SL for both, TYPE/S/L apiece).

RECLIST = os.path.join(HERE, 'reclist.txt')
REC_DIR = os.path.join(ROOT, 'src', 'zelvo', 'record')
# The recorded groups and the modules of their wrappers, per width; the
# list must give a row for every operation of a recorded group.
REC_MODULES = {'base': ('zlvr_base', 'zlvrxs', 'zlvrxl'),
               'ext': ('autoer', 'autoerxs', 'autoerxl'),
               'bar': ('barr', 'barrxs', 'barrxl'),
               'ind': ('gcr', 'gcrxs', 'gcrxl'),
               'mip': ('mipr', 'miprxs', 'miprxl'),
               'net': ('netr', 'netrxs', 'netrxl'),
               'qp': ('qpr', 'qprxs', 'qprxl'),
               'qc': ('socpr', 'socprxs', 'socprxl')}
# The groups whose modules genapi.py writes with their headers; the base
# group's headers and shared helpers are written by hand.
REC_GROUP_HEADER = 'zelvo/record/zlvrgroup.h'
# The recording module's header every wrapper file includes.
REC_HEADER = 'zelvo/record/zlvr.h'
REC_GROUPS = [g for g in GROUPS if g in REC_MODULES]
DATA_TYPES = '''
ZLVENV_PTR INT ZLVINT INT_PTR CHR_CONST_PTR ZLVLP_PTR ZLVDIM DBL_CONST_PTR
CHR_CONST_PTR_CONST_PTR CHR_PTR_PTR ZLVNNZ ZLVNNZ_CONST_PTR ZLVDIM_CONST_PTR
DBL_PTR INT_CONST_PTR ZLVLP_PTR_PTR ZLVENV_PTR_PTR ZLVCHNL_PTR ZLVFILE_PTR
VOID_PTR VOID_PTR_PTR FUNC_PTR FUNC_PTR_PTR DBL ZLVNET_PTR ZLVNET_CONST_PTR
ZLVCHNL_PTR_PTR CHR_PTR ZLVSIZE ZLVSIZE_PTR ZLVINT_PTR ZLVFILE_PTR_PTR ZLVLONG
ZLVLONG_PTR ZLVLONG_CONST_PTR ELLIPSIS INT_VOL_PTR ZLVNET_PTR_PTR ZLVDIM_PTR
ZLVNNZ_PTR ZLVIODEV_PTR ZLVBYTE_CONST_PTR ZLVENV_CONST_PTR ZLVLP_CONST_PTR
ZLVLP_CONST_PTR_PTR ZLVCNT ZLVCNT_PTR ZLVCNT_CONST_PTR ZLVSIZE_CONST_PTR
ZLVINT_CONST_PTR ZLVPARAMSET_PTR ZLVPARAMSET_CONST_PTR ZLVPARAMSET_PTR_PTR
ZLVPARAMSET_CONST_PTR_CONST_PTR'''.split()
IN_KINDS = {'int', 'dbl', 'chr', 'txt', 'raw', 'hnd'}
OUT_KINDS = {'val', 'addr', 'buf'}
ARRAY_KINDS = {'int', 'long', 'dbl', 'chr', 'str', 'byte', 'pset'}
ITEM = re.compile(r'^(\d+)\s+(\S+)\s+([a-z]+)(?:\[(.+?)\])?((?:\s+[a-z]+)*)$')


class RecItem:
    pass


class Rec:
    pass


def rec_types(text, where):
    parts = text.split('/')
    for p in parts:
        if p not in DATA_TYPES:
            sys.exit('%s: unknown data type %s' % (where, p))
    if len(parts) == 1:
        return parts * 3
    if len(parts) == 2:
        return [parts[0], parts[1], parts[1]]
    if len(parts) == 3:
        return parts
    sys.exit('%s: too many widths in %s' % (where, text))


def rec_items(text, where, phase):
    items = []
    text = text.strip()
    if text == '-':
        return items
    for raw in text.split(';'):
        m = ITEM.match(raw.strip())
        if not m:
            sys.exit('%s: cannot read the item "%s"' % (where, raw.strip()))
        it = RecItem()
        it.num = int(m.group(1))
        it.types = rec_types(m.group(2), where)
        it.kind = m.group(3)
        it.count = m.group(4)
        it.flags = m.group(5).split()
        it.phase = phase
        if it.count:
            ok = it.kind in ARRAY_KINDS or (it.kind == 'buf' and phase == 2)
        else:
            ok = it.kind in (IN_KINDS if phase == 1 else OUT_KINDS)
        if not ok or any(f != 'always' for f in it.flags) or \
                (it.flags and phase == 1):
            sys.exit('%s: item "%s" is not of its phase' % (where, raw.strip()))
        items.append(it)
    return items


def read_reclist(ops):
    """Rows of the recording list, checked against the operation list."""
    by_stem = {o.stem: o for o in ops if o.group != 'noslot'}
    recs = {}
    for n, raw in enumerate(open(RECLIST), 1):
        line = raw.strip()
        if not line or line.startswith('#'):
            continue
        where = '%s:%d' % (RECLIST, n)
        cols = [c.strip() for c in line.split('|')]
        if len(cols) != 5:
            sys.exit('%s: a row has five columns' % where)
        head = cols[0].split()
        if len(head) != 2:
            sys.exit('%s: the first column is group and stem' % where)
        r = Rec()
        r.group, r.stem = head
        o = by_stem.get(r.stem)
        if o is None or o.group != r.group:
            sys.exit('%s: %s is no operation of group %s' % (where, r.stem, r.group))
        if r.stem in recs:
            sys.exit('%s: %s has a row already' % (where, r.stem))
        r.op = o
        r.ret = rec_types(cols[1], where)
        r.items = rec_items(cols[2], where, 1) + rec_items(cols[3], where, 2)
        r.lets = []
        r.early = None
        r.guard = None
        r.coded = False
        for e in cols[4].split():
            if e == '-':
                continue
            if e == 'coded':
                if o.shape != 'value':
                    sys.exit('%s: coded is for value operations' % where)
                r.coded = True
                continue
            k, _, v = e.partition('=')
            if k == 'early':
                fn, _, names = v.partition(':')
                r.early = (fn, names.split(','))
            elif k == 'guard':
                r.guard = v
            elif v:
                r.lets.append((k, v))
            else:
                sys.exit('%s: unknown extra %s' % (where, e))
        seen = set()
        for it in r.items:
            if it.num >= len(o.params) or it.num in seen:
                sys.exit('%s: parameter %d is not a parameter or is given twice'
                         % (where, it.num))
            seen.add(it.num)
        recs[r.stem] = r
    for o in ops:
        if o.group in REC_GROUPS and o.stem not in recs:
            sys.exit('%s: no row for %s' % (RECLIST, o.stem))
    return recs


def rec_count(expr, w):
    """C++ of a count: pK is the argument, *pK what it points to (0 for a
    null pointer), G.op(pK) the normal set's count query of group G of the
    wrapper's width, zlvrecord_xxx(pA, ...) a sizing helper of the
    recording module called with the arguments as they are."""
    held = []

    def hold(text):
        held.append(text)
        return '@%d@' % (len(held) - 1)

    e = re.sub(r'\b([a-z]+)\.(\w+)\((p\d+)\)', lambda m: hold(
        'int64_t(zlvrecord_db.normal->%s%d->%s(p0, %s))'
        % (m.group(1), w, m.group(2), m.group(3))), expr)
    e = re.sub(r'\bzlvrecord_\w+\([^)]*\)', lambda m: hold(m.group(0)), e)
    e = re.sub(r'\*p(\d+)', lambda m: hold('zlvrecord_count_at(p%s)' % m.group(1)), e)
    e = re.sub(r'\bp(\d+)\b', r'int64_t(p\1)', e)
    return re.sub(r'@(\d+)@', lambda m: held[int(m.group(1))], e)


def rec_zero(ret):
    if ret == 'double':
        return '0.0'
    if ret.endswith('*') or ret.endswith('ptr'):
        return 'nullptr'
    return '0'


def rec_local(ret):
    return ret + ('r' if ret.endswith('*') else ' r')


def rec_forward(L, ret, args):
    L.append('    %s = fn(%s);' % (rec_local(ret), args))
    L.append('    zlvrecord_leave();')
    L.append('    return r;')
    L.append('  }')


def gen_wrapper(r, w):
    o = r.op
    ps = slot_params(o, w)
    ret = result_type(o, w)
    name = 'rw%d_%s' % (w, o.stem)
    args = ', '.join('p%d' % i for i in range(len(ps)))
    fn = 'zlvrecord_db.normal->%s%d->%s' % (o.group, w, o.stem)
    recname = PREFIX[w] + o.stem
    if o.shape == 'envptr':
        return gen_close_wrapper(r, w, name, ps, ret, fn, recname)
    # Every slot's wrapper is compiled (its row is checked); a slot without a
    # default body (every operation has one today) is marked unused.
    unused = '' if 'body' in o.flags else '[[maybe_unused]] '
    L = ['%s%s {' % (unused, proto(ret, name, ps, names=True))]
    for c in o.clear:
        L.append('  if (p%d != nullptr) *p%d = nullptr;' % (c, c))
    if o.shape == 'object':
        st = int(o.flags['status'])
        L.append('  if (p0 == nullptr) {')
        L.append('    if (p%d != nullptr) *p%d = 1002;' % (st, st))
        L.append('    return nullptr;')
        L.append('  }')
    elif o.shape == 'status' or (o.shape == 'problem' and ret == 'int'):
        L.append('  if (p0 == nullptr) return 1002;')
    else:
        L.append('  if (p0 == nullptr) return %s;' % rec_zero(ret))
    if r.guard:
        L.append('  if (int s = %s; s != 0) return s;' % r.guard)
    if r.early:
        fname, names = r.early
        L.append('  int64_t %s;' % ', '.join('%s = 0' % n for n in names))
        L.append('  if (int s = %s(p0, p1, %s); s != 0) return s;'
                 % (fname, ', '.join('&' + n for n in names)))
    for k, v in r.lets:
        L.append('  const int64_t %s = %s;' % (k, rec_count(v, w)))
    L.append('  auto *const fn = %s;' % fn)
    L.append('  if (!zlvrecord_enter()) {')
    rec_forward(L, ret, args)
    L.append('  RecordCall f;')
    # A group wrapper records the name of its slot in its module's name
    # list, which the completeness test reads slot by slot.
    bind = '"%s"' % recname if o.group == 'base' else \
        'zlvr_%s_%d_names[%d]' % (o.group, w, o.slot)
    L.append('  if (!f.bind(p0, %s)) {' % bind)
    rec_forward(L, ret, args)
    L.append('  if (f.begin1()) {')
    for it in r.items:
        if it.phase == 1:
            L.append('    ' + rec_item(it, w))
    L.append('  }')
    # A recording failure is reported only through the result: a result
    # recorded as INT (a status or an int value) takes the failure code, a
    # create or clone operation stores it through its status output, any
    # other result is 0, 0.0 or null before the call and stands after it.
    coded = rec_coded(r, w)
    L.append('  if (int e = f.end(); e != 0) {')
    L.append('    zlvrecord_leave();')
    if o.shape == 'object':
        st = int(o.flags['status'])
        L.append('    if (p%d != nullptr) *p%d = e;' % (st, st))
        L.append('    return nullptr;')
    elif coded:
        L.append('    return e;')
    else:
        L.append('    return %s;' % rec_zero(ret))
    L.append('  }')
    L.append('  %s = fn(%s);' % (rec_local(ret), args))
    L.append('  if (f.begin2()) {')
    dt = 'DT_' + r.ret[w]
    if ret in ('char *', 'const char *'):
        L.append('    f.ret_txt(%s, r);' % dt)
        done = 'r != nullptr'
    else:
        L.append('    f.ret(%s, r);' % dt)
        done = 'r == 0' if o.shape in ('status', 'channel') or \
            (o.shape == 'problem' and ret == 'int') else 'true'
    outs = [it for it in r.items if it.phase == 2]
    if any('always' not in it.flags for it in outs):
        L.append('    const bool done = %s;' % done)
    for it in outs:
        L.append('    ' + rec_item(it, w))
    L.append('  }')
    if o.shape == 'object':
        st = int(o.flags['status'])
        L.append('  if (int e = f.end(); e != 0 && p%d != nullptr) *p%d = e;' % (st, st))
    elif coded:
        L.append('  if (int e = f.end(); e != 0) r = e;')
    else:
        L.append('  (void)f.end();')
    L.append('  zlvrecord_leave();')
    L.append('  return r;')
    L.append('}')
    L.append('')
    return '\n'.join(L)


def rec_coded(r, w):
    """Whether the wrapper's result carries a recording failure's code: an
    int result recorded as INT (statuses and the int values of the plain
    types; values recorded as ZLVINT or ZLVLONG keep their result unless
    their row is marked coded)."""
    o = r.op
    ret = result_type(o, w)
    if o.shape in ('status', 'channel') or (o.shape == 'problem' and ret == 'int'):
        return True
    if r.coded:
        return True
    return o.shape == 'value' and r.ret[w] == 'INT'


def rec_item(it, w):
    n = it.num
    dt = 'DT_' + it.types[w]
    c = rec_count(it.count, w) if it.count else None
    if it.phase == 1:
        d = 'REC_IN'
        if c is not None:
            f = 'bytes' if it.kind == 'byte' else 'arr'
            return 'f.%s(%d, %s, %s, p%d, %s);' % (f, n, dt, d, n, c)
        if it.kind in ('int', 'dbl'):
            return 'f.val(%d, %s, %s, p%d);' % (n, dt, d, n)
        if it.kind in ('chr', 'txt', 'raw'):
            return 'f.%s(%d, %s, %s, p%d);' % (it.kind, n, dt, d, n)
        return 'f.hnd(%d, %s, p%d);' % (n, dt, n)
    cond = 'true' if 'always' in it.flags else 'done'
    if it.kind == 'buf':
        extra = ', %s' % c if c is not None else ''
        return 'f.out_buf(%d, %s, %s, p%d%s);' % (n, dt, cond, n, extra)
    if c is not None:
        return 'f.out_arr(%d, %s, %s, p%d, %s);' % (n, dt, cond, n, c)
    return 'f.out_%s(%d, %s, %s, p%d);' % (it.kind, n, dt, cond, n)


def gen_close_wrapper(r, w, name, ps, ret, fn, recname):
    L = ['%s {' % proto(ret, name, ps, names=True)]
    L.append('  if (p0 == nullptr || *p0 == nullptr) return 0;')
    L.append('  // The operation frees the environment: both phases use a copy')
    L.append('  // of its path and the process default allocator.')
    L.append('  char path[RECORD_PATH_SIZE] = "";')
    L.append('  if (ZLVENV *in = env_inner(*p0); in != nullptr)')
    L.append('    std::memcpy(path, zlvrecord_path(in), RECORD_PATH_SIZE);')
    L.append('  auto *const fn = %s;' % fn)
    L.append('  if (!zlvrecord_enter()) {')
    rec_forward(L, ret, 'p0')
    L.append('  RecordCall f;')
    L.append('  f.bind_closing("%s", path);' % recname)
    L.append('  if (f.begin1()) {')
    for it in r.items:
        if it.phase == 1:
            L.append('    f.fn(%d, DT_%s, REC_IN, p%d);' % (it.num, it.types[w], it.num))
    L.append('  }')
    L.append('  // A failed first phase still closes the environment (else it could')
    L.append('  // never be freed once the database stops taking writes): the')
    L.append('  // failure of the close itself, or else the recording failure, is the result.')
    L.append('  if (int e = f.end(); e != 0) {')
    L.append('    int r = fn(p0);')
    L.append('    zlvrecord_leave();')
    L.append('    return r != 0 ? r : e;')
    L.append('  }')
    L.append('  int r = fn(p0);')
    L.append('  if (f.begin2()) f.ret(DT_%s, r);' % r.ret[w])
    L.append('  if (int e = f.end(); e != 0) r = e;')
    L.append('  zlvrecord_leave();')
    L.append('  return r;')
    L.append('}')
    L.append('')
    return '\n'.join(L)


def gen_recording(ops, recs, g, w):
    out = ['''// Generated by genapi.py from reclist.txt; do not edit.
//
// The recording wrappers of the %s group in the %s width: each logs the
// outermost call of the process in two phases around the same slot of the
// normal set. The table below is typed: a wrapper whose signature differs
// from its slot's does not compile.
#include <cstring>

#include "%s"
%s''' % (g, PREFIX[w], REC_HEADER, '' if g == 'base' else
       '#include "%s"\n#include "zelvo/record/%s.h"\n'
       % (REC_GROUP_HEADER, REC_MODULES[g][w]))]
    gops = sorted((o for o in ops if o.group == g), key=lambda o: o.slot)
    byslot = {o.slot: o for o in gops}

    def filled(s):
        o = byslot.get(s)
        return o is not None and w in o.widths and 'body' in o.flags

    if g != 'base':
        out.append('// The name that the wrapper of each slot records (null: an empty slot).')
        out.append('const char *const zlvr_%s_%d_names[%d] = {' % (g, w, GROUP_SLOTS[g]))
        for s in range(GROUP_SLOTS[g]):
            out.append('    "%s",' % (PREFIX[w] + byslot[s].stem) if filled(s) else '    nullptr,')
        out.append('};')
        out.append('')
    out.append('namespace {\n')
    for o in gops:
        if w in o.widths:
            out.append(gen_wrapper(recs[o.stem], w))
    out.append('}  // namespace')
    out.append('')
    out.append('const %s zlvr_%s_%d = {' % (table_name(g, w), g, w))
    for s in range(GROUP_SLOTS[g]):
        out.append('    rw%d_%s,' % (w, byslot[s].stem) if filled(s) else '    nullptr,')
    out.append('};')
    out.append('')
    return '\n'.join(out)

def gen_recording_header(g, w):
    return '''// Generated by genapi.py from reclist.txt; do not edit.
//
// The recording wrappers of the %s group in the %s width (%s.cpp); the
// frame is in zlvr.h, the group wrappers' helpers in zlvrgroup.h.
#pragma once

#include "zelvo/api/apitables.h"

extern const %s zlvr_%s_%d;
// The name that the wrapper of each slot records (null: an empty slot).
extern const char *const zlvr_%s_%d_names[%d];
''' % (g, PREFIX[w], REC_MODULES[g][w], table_name(g, w), g, w, g, w, GROUP_SLOTS[g])


def main():
    check = '--check' in sys.argv[1:]
    ops = read_list()
    check_list(ops)
    recs = read_reclist(ops)
    outputs = {
        TABLES_H: gen_tables_h(ops),
        DISPATCH: gen_dispatch(ops),
        CHANGING: gen_changing(ops),
        HEADER: splice_header(splice_header(open(HEADER).read(), gen_header(ops)),
                              gen_constants(), CONST_BEGIN, CONST_END),
    }
    for g in REC_GROUPS:
        for w in (0, 1, 2):
            path = os.path.join(REC_DIR, REC_MODULES[g][w] + '.cpp')
            outputs[path] = gen_recording(ops, recs, g, w)
            if g != 'base':
                outputs[path[:-4] + '.h'] = gen_recording_header(g, w)
    stale = []
    for path, text in outputs.items():
        old = open(path).read() if os.path.exists(path) else None
        if old != text:
            stale.append(path)
            if not check:
                with open(path, 'w') as f:
                    f.write(text)
    if check and stale:
        print('out of date with the operation list: ' + ', '.join(stale))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
