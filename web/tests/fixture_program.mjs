// A WebAssembly program of the tests' own, assembled here byte by byte, for what none of the
// real programs does: it reads standard input in whatever pieces the host hands it, into two
// buffers at once (the first two bytes long), and answers each read with one write of the
// piece in capitals, through two buffers again. So a read that takes several typed lines
// answers them all in one write, which crosses the end of the previous run's output.
//
// Characters with a meaning: "!" traps (unreachable), "~" computes for ever, "#" writes the
// size of the read piece first (so a run whose piece is longer says something else: its
// output differs from the run before). At the end of the input it exits with status 3.
// `picture`, when given, is written to descriptor 3 at the start, as a picture program does.

const encoder = new TextEncoder();

/** Unsigned LEB128. */
function u32(value) {
  const bytes = [];
  do {
    let byte = value & 0x7f;
    value >>>= 7;
    if (value !== 0) byte |= 0x80;
    bytes.push(byte);
  } while (value !== 0);
  return bytes;
}

/** Signed LEB128, for i32.const. */
function s32(value) {
  const bytes = [];
  for (;;) {
    const byte = value & 0x7f;
    value >>= 7;
    if ((value === 0 && (byte & 0x40) === 0) || (value === -1 && (byte & 0x40) !== 0)) {
      bytes.push(byte);
      return bytes;
    }
    bytes.push(byte | 0x80);
  }
}

const name = (text) => [...u32(encoder.encode(text).length), ...encoder.encode(text)];
const vector = (items) => [...u32(items.length), ...items.flat()];
const section = (id, body) => [id, ...u32(body.length), ...body];
const le32 = (value) => [value & 0xff, (value >>> 8) & 0xff, (value >>> 16) & 0xff, (value >>> 24) & 0xff];

// Instructions.
const I32 = 0x7f;
const VOID = 0x40;
const c = (value) => [0x41, ...s32(value)];
const get = (local) => [0x20, local];
const set = (local) => [0x21, local];
const load = [0x28, 2, 0];
const store = [0x36, 2, 0];
const load8 = [0x2d, 0, 0];
const store8 = [0x3a, 0, 0];
const call = (index) => [0x10, index];
const [DROP, BLOCK, LOOP, IF, END, BR, BR_IF, UNREACHABLE, SELECT] = [0x1a, 0x02, 0x03, 0x04, 0x0b, 0x0c, 0x0d, 0x00, 0x1b];
const [EQ, EQZ, ADD, SUB, LT_U, GE_U, LE_U] = [0x46, 0x45, 0x6a, 0x6b, 0x49, 0x4f, 0x4d];

// Imports: 0 fd_read, 1 fd_write, 2 proc_exit; the program is function 3.
const [FD_READ, FD_WRITE, PROC_EXIT] = [0, 1, 2];
// Locals: the piece's size, the index, the character, whether "#" was in the piece, the first buffer's share.
const [N, INDEX, CHAR, MARK, FIRST] = [0, 1, 2, 3, 4];
// Memory: the read buffers' iovecs at 0 (64+2, 66+62), nread at 16, nwritten at 20, the size
// digit's iovec at 24 (48+1), the write's iovecs at 32 (64+first, 66+rest), the piece at 64,
// the picture's iovec at 200 and its bytes at 256.
const PIECE = 64;

/** The program as a WebAssembly binary. */
export function fixtureProgram({ picture = "" } = {}) {
  const pictureBytes = encoder.encode(picture);
  const writePicture = picture ? [...c(3), ...c(200), ...c(1), ...c(20), ...call(FD_WRITE), DROP] : [];
  const body = [
    ...writePicture,
    LOOP, VOID,
    ...c(0), ...c(0), ...c(2), ...c(16), ...call(FD_READ), DROP,
    ...c(16), ...load, ...set(N),
    ...get(N), EQZ, IF, VOID, ...c(3), ...call(PROC_EXIT), END,
    ...c(0), ...set(MARK),
    ...c(0), ...set(INDEX),
    BLOCK, VOID, LOOP, VOID,
    ...get(INDEX), ...get(N), GE_U, BR_IF, 1,
    ...c(PIECE), ...get(INDEX), ADD, ...load8, ...set(CHAR),
    ...get(CHAR), ...c(0x21), EQ, IF, VOID, UNREACHABLE, END,
    ...get(CHAR), ...c(0x7e), EQ, IF, VOID, LOOP, VOID, BR, 0, END, END,
    ...get(CHAR), ...c(0x23), EQ, IF, VOID, ...c(1), ...set(MARK), END,
    ...get(CHAR), ...c(0x61), SUB, ...c(25), LE_U, IF, VOID,
    ...c(PIECE), ...get(INDEX), ADD, ...get(CHAR), ...c(32), SUB, ...store8,
    END,
    ...get(INDEX), ...c(1), ADD, ...set(INDEX),
    BR, 0, END, END,
    ...get(MARK), IF, VOID,
    ...c(48), ...get(N), ...c(0x30), ADD, ...store8,
    ...c(1), ...c(24), ...c(1), ...c(20), ...call(FD_WRITE), DROP,
    END,
    ...get(N), ...c(2), ...get(N), ...c(2), LT_U, SELECT, ...set(FIRST),
    ...c(36), ...get(FIRST), ...store,
    ...c(44), ...get(N), ...get(FIRST), SUB, ...store,
    ...c(1), ...c(32), ...c(2), ...c(20), ...call(FD_WRITE), DROP,
    BR, 0, END,
    END,
  ];
  const functionBody = [...vector([[...u32(5), I32]]), ...body];
  const data = (offset, bytes) => [0, ...c(offset), END, ...u32(bytes.length), ...bytes];
  const segments = [
    data(0, [...le32(PIECE), ...le32(2), ...le32(PIECE + 2), ...le32(62)]),
    data(24, [...le32(48), ...le32(1), ...le32(PIECE), 0, 0, 0, 0, ...le32(PIECE + 2)]),
    data(200, [...le32(256), ...le32(pictureBytes.length)]),
    data(256, [...pictureBytes]),
  ];
  const wasi = (field, type) => [...name("wasi_snapshot_preview1"), ...name(field), 0x00, type];
  return new Uint8Array([
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,
    ...section(1, vector([[0x60, ...vector([[I32], [I32], [I32], [I32]]), 1, I32], [0x60, 1, I32, 0], [0x60, 0, 0]])),
    ...section(2, vector([wasi("fd_read", 0), wasi("fd_write", 0), wasi("proc_exit", 1)])),
    ...section(3, vector([[2]])),
    ...section(5, vector([[0x00, 1]])),
    ...section(7, vector([[...name("memory"), 0x02, 0], [...name("_start"), 0x00, 3]])),
    ...section(10, vector([[...u32(functionBody.length), ...functionBody]])),
    ...section(11, vector(segments)),
  ]);
}
