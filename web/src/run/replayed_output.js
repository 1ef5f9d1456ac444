// What a rerun of a program shows: the programs are deterministic, so each run repeats the
// previous one's output byte for byte before it goes on; only what lies beyond it is new.

/**
 * The combined standard output and standard error of the current run, checked against the
 * previous run's: `write` keeps everything and hands back only the bytes beyond it. Owns one
 * buffer per run, grown by doubling.
 */
export class ReplayedOutput {
  constructor() {
    this.previous = new Uint8Array(0);
    this.reset();
  }

  /** Forgets everything: the next run is the first of a new session. */
  clear() {
    this.previous = new Uint8Array(0);
    this.reset();
  }

  /** Starts a run; the last run's bytes become the ones the new run must repeat. */
  reset() {
    this.current = new Uint8Array(Math.max(4096, this.previous.length));
    this.length = 0;
    this.diverged = false;
  }

  /**
   * Appends `bytes`; returns the part of them the page has not been shown yet (a view of
   * `bytes`). A byte that differs from the previous run's sets `diverged`.
   */
  write(bytes) {
    const start = this.length;
    this.append(bytes);
    const known = Math.min(this.previous.length, this.length);
    const current = this.current;
    const previous = this.previous;
    for (let i = start; i < known; i++) {
      if (current[i] !== previous[i]) {
        this.diverged = true;
        break;
      }
    }
    return start >= known ? bytes : bytes.subarray(Math.max(0, known - start));
  }

  /** How many bytes this run wrote beyond what the previous one wrote. */
  get beyond() {
    return this.length - this.previous.length;
  }

  /** Keeps `bytes` after the run's output so far, growing the buffer when they do not fit. */
  append(bytes) {
    if (this.length + bytes.length > this.current.length) {
      const grown = new Uint8Array(Math.max(2 * this.current.length, this.length + bytes.length));
      grown.set(this.current.subarray(0, this.length));
      this.current = grown;
    }
    this.current.set(bytes, this.length);
    this.length += bytes.length;
  }

  /** Ends a run: its output is what the next run has to repeat, unless it wrote less. */
  finish() {
    if (this.length >= this.previous.length) {
      this.previous = this.current.subarray(0, this.length);
    }
  }
}
