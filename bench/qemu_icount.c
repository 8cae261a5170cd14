// SPDX-License-Identifier: GPL-2.0-or-later
/*
 * qemu_icount: a QEMU TCG plugin that counts the guest instructions a
 * user-mode program executes, per translation block, and says which file
 * (and where in it) each block's code came from, so that bench/icount.py
 * can add the counts up by shared object and by function.
 *
 *   qemu-aarch64 -plugin bench/libqemu_icount.so,out=FILE[,attr=on] PROGRAM ...
 *
 * Each block's executions are counted with an inline add (cheap). With
 * attr=on a callback runs instead, and instructions executed in the shared
 * helpers (the C library, libm, the dynamic loader, the C++ runtime) are
 * also charged to the last block outside them that ran before, which is the
 * code that called them: memcpy called by the library counts as the
 * library's (AArch64 PLT stubs are passed through the same way). Written for single-threaded programs (counts of concurrent
 * threads may lose increments).
 *
 * FILE receives one line per translated block:
 *   B <file offset hex> <instructions> <executions> <charged helper instructions> <file id> <helper>
 * (helper 1: a block of the shared helpers or a PLT stub, whose
 * instructions with attr=on are already charged to a caller).
 * after "F <file id> <path>" lines naming the files ("F 0 ?" is code that
 * no file mapping holds). A block translated twice appears twice.
 *
 * Built with the host compiler. Debian's qemu-user ships no plugin header,
 * so the handful of API declarations used here (plugin API version 1, as in
 * QEMU 7.2 and later) are written out below.
 */
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ---- the plugin API used (include/qemu/qemu-plugin.h, version 1) ---- */
typedef uint64_t qemu_plugin_id_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;
/* Only the first member is read; the rest of the record is QEMU's. */
typedef struct qemu_info_t {
    const char *target_name;
} qemu_info_t;
enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_CB_R_REGS, QEMU_PLUGIN_CB_RW_REGS };
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb *tb);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void *userdata);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void *userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb *tb, qemu_plugin_vcpu_udata_cb_t cb,
                                          enum qemu_plugin_cb_flags flags, void *userdata);
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb *tb, enum qemu_plugin_op op, void *ptr,
                                              uint64_t imm);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
struct qemu_plugin_insn *qemu_plugin_tb_get_insn(const struct qemu_plugin_tb *tb, size_t idx);
void *qemu_plugin_insn_haddr(const struct qemu_plugin_insn *insn);
const void *qemu_plugin_insn_data(const struct qemu_plugin_insn *insn);
size_t qemu_plugin_insn_size(const struct qemu_plugin_insn *insn);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void *userdata);
void qemu_plugin_outs(const char *string);

#define ICOUNT_EXPORT __attribute__((visibility("default")))
ICOUNT_EXPORT extern int qemu_plugin_version;
ICOUNT_EXPORT int qemu_plugin_version = 1;
ICOUNT_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc, char **argv);

/* ---- counting ---- */

typedef struct Block {
    uint64_t execs;   /* inline-incremented: first member, own cache line not needed */
    uint64_t charged; /* helper instructions run on this block's behalf */
    uint64_t offset;  /* of the block's first instruction in its file */
    uint32_t insns;
    uint16_t file;
    uint8_t helper;
} Block;

enum { kBlocksPerChunk = 1 << 14, kMaxFiles = 1024, kMaxMaps = 4096 };

typedef struct Chunk {
    Block blocks[kBlocksPerChunk];
    size_t used;
    struct Chunk *next;
} Chunk;

typedef struct Mapping {
    uintptr_t start, end;
    uint64_t offset;
    uint16_t file;
} Mapping;

/* QEMU's translation callback carries no user pointer, so the plugin's
 * state is one record at file scope. */
typedef struct State {
    Chunk *chunks;
    char *paths[kMaxFiles];
    uint8_t file_is_helper[kMaxFiles];
    uint16_t file_count;
    Mapping maps[kMaxMaps];
    size_t map_count;
    Block *last_owner; /* attr: the last block outside the helpers */
    bool attr;
    bool aarch64_guest;
    char out_path[4096];
} State;

static State g_state;

static bool is_helper_path(const char *path)
{
    const char *base = strrchr(path, '/');
    base = base ? base + 1 : path;
    static const char *const helpers[] = {"libc.so", "libm.so", "ld-linux", "libstdc++.so", "libgcc_s.so",
                                          "libpthread.so", "libdl.so"};
    for (size_t i = 0; i < sizeof helpers / sizeof helpers[0]; ++i)
        if (strncmp(base, helpers[i], strlen(helpers[i])) == 0)
            return true;
    return false;
}

static uint16_t file_id(State *s, const char *path)
{
    for (uint16_t i = 1; i < s->file_count; ++i)
        if (strcmp(s->paths[i], path) == 0)
            return i;
    if (s->file_count >= kMaxFiles)
        return 0;
    s->paths[s->file_count] = strdup(path);
    s->file_is_helper[s->file_count] = is_helper_path(path);
    return s->file_count++;
}

/* The host process's file mappings: in user mode the guest's code lives in
 * host mappings of the same files. Read again whenever an address is not in
 * the ones known (the guest maps shared objects as it runs). */
static void read_maps(State *s)
{
    FILE *f = fopen("/proc/self/maps", "r");
    if (!f)
        return;
    s->map_count = 0;
    char line[4096 + 128];
    while (s->map_count < kMaxMaps && fgets(line, sizeof line, f)) {
        unsigned long start, end, offset;
        char perms[8], path[4096];
        path[0] = '\0';
        if (sscanf(line, "%lx-%lx %7s %lx %*s %*s %4095s", &start, &end, perms, &offset, path) < 4)
            continue;
        if (path[0] != '/')
            continue;
        Mapping *m = &s->maps[s->map_count++];
        m->start = start;
        m->end = end;
        m->offset = offset;
        m->file = file_id(s, path);
    }
    fclose(f);
}

static const Mapping *find_map(const State *s, uintptr_t at)
{
    for (size_t i = 0; i < s->map_count; ++i)
        if (at >= s->maps[i].start && at < s->maps[i].end)
            return &s->maps[i];
    return NULL;
}

static Block *new_block(State *s)
{
    if (!s->chunks || s->chunks->used == kBlocksPerChunk) {
        Chunk *c = calloc(1, sizeof *c);
        if (!c)
            return NULL;
        c->next = s->chunks;
        s->chunks = c;
    }
    return &s->chunks->blocks[s->chunks->used++];
}

static void on_exec_attr(unsigned int vcpu, void *userdata)
{
    (void)vcpu;
    Block *b = userdata;
    b->execs++;
    if (b->helper) {
        if (g_state.last_owner)
            g_state.last_owner->charged += b->insns;
    } else {
        g_state.last_owner = b;
    }
}

static uint32_t insn_word(const struct qemu_plugin_tb *tb, size_t idx)
{
    const struct qemu_plugin_insn *insn = qemu_plugin_tb_get_insn(tb, idx);
    uint32_t word = 0;
    if (qemu_plugin_insn_size(insn) == sizeof word)
        memcpy(&word, qemu_plugin_insn_data(insn), sizeof word);
    return word;
}

/* An AArch64 PLT stub (adrp x16; ldr x17, [x16, ...]; add x16, x16, ...;
 * br x17) only passes a call on to a shared helper: it is counted like the
 * helper, so that the helper's instructions are charged to the caller and
 * not to the stub. */
static bool is_plt_stub(const struct qemu_plugin_tb *tb, size_t n)
{
    return n == 4 && (insn_word(tb, 0) & 0x9F00001Fu) == 0x90000010u && insn_word(tb, 3) == 0xD61F0220u;
}

static void on_translate(qemu_plugin_id_t id, struct qemu_plugin_tb *tb)
{
    (void)id;
    State *s = &g_state;
    const size_t n = qemu_plugin_tb_n_insns(tb);
    if (n == 0)
        return;
    const uintptr_t at = (uintptr_t)qemu_plugin_insn_haddr(qemu_plugin_tb_get_insn(tb, 0));
    const Mapping *m = find_map(s, at);
    if (!m) {
        read_maps(s);
        m = find_map(s, at);
    }
    Block *b = new_block(s);
    if (!b)
        return;
    b->insns = (uint32_t)n;
    b->file = m ? m->file : 0;
    b->offset = m ? at - m->start + m->offset : at;
    b->helper = (m && s->file_is_helper[m->file]) || (s->aarch64_guest && is_plt_stub(tb, n));
    if (s->attr)
        qemu_plugin_register_vcpu_tb_exec_cb(tb, on_exec_attr, QEMU_PLUGIN_CB_NO_REGS, b);
    else
        qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &b->execs, 1);
}

static void write_results(qemu_plugin_id_t id, void *userdata)
{
    (void)id;
    (void)userdata;
    State *s = &g_state;
    FILE *out = s->out_path[0] ? fopen(s->out_path, "w") : NULL;
    if (!out) {
        qemu_plugin_outs("qemu_icount: cannot write the results (out=FILE)\n");
        return;
    }
    uint64_t total = 0;
    fprintf(out, "F 0 ?\n");
    for (uint16_t i = 1; i < s->file_count; ++i)
        fprintf(out, "F %u %s\n", i, s->paths[i]);
    for (const Chunk *c = s->chunks; c; c = c->next)
        for (size_t i = 0; i < c->used; ++i) {
            const Block *b = &c->blocks[i];
            if (b->execs == 0)
                continue;
            total += b->execs * b->insns;
            fprintf(out, "B %llx %u %llu %llu %u %u\n", (unsigned long long)b->offset, b->insns,
                    (unsigned long long)b->execs, (unsigned long long)b->charged, b->file, b->helper);
        }
    fprintf(out, "T %llu\n", (unsigned long long)total);
    fclose(out);
}

ICOUNT_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc, char **argv)
{
    State *s = &g_state;
    s->file_count = 1;
    s->aarch64_guest = info && info->target_name && strcmp(info->target_name, "aarch64") == 0;
    for (int i = 0; i < argc; ++i) {
        if (strncmp(argv[i], "out=", 4) == 0) {
            snprintf(s->out_path, sizeof s->out_path, "%s", argv[i] + 4);
        } else if (strcmp(argv[i], "attr=on") == 0) {
            s->attr = true;
        } else if (strcmp(argv[i], "attr=off") != 0) {
            fprintf(stderr, "qemu_icount: unknown argument %s\n", argv[i]);
            return -1;
        }
    }
    if (!s->out_path[0]) {
        fprintf(stderr, "qemu_icount: out=FILE is needed\n");
        return -1;
    }
    read_maps(s);
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
    qemu_plugin_register_atexit_cb(id, write_results, NULL);
    return 0;
}
