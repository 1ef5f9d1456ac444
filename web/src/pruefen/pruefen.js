// Prüfen: a program's golden cases judged in the page by the checker's own Python (check/, here
// under Pyodide), so that the page gives the verdicts and hints of lernprogramme-check and no
// second copy of them exists. The page runs each case itself and hands the runs in.
//
// An ES module for a Worker and for node. Everything comes from the site: Pyodide from
// vendor/pyodide/, the checker's library and the cases from pruefen/ (web/pruefen/gather.mjs
// puts them there, listed in files.json).
//
//   const checker = await loadChecker();
//   const { timeout, outputLimit } = await checker.limits();  // the bounds to run with
//   const cases = await checker.cases("dlistmenu");          // what to run
//   const report = await checker.judge("dlistmenu", runs);
//
// A run is { case, stdout, stderr, status, signal, timedOut, cut, seconds } as the page's
// case pool makes it (stdout and stderr Uint8Arrays; status null when a signal ended the run;
// cut "stdout" or "stderr" when the run went past the output bound).

const site = new URL("../../", import.meta.url);

/** The checker's module for a host that runs the programs itself, as Python imports it. */
const HOSTED_MODULE = "lernprogramme_check.hosted";
// Where the cases lie in Pyodide's file system.
const CASES = "/lernprogramme/cases";

async function readBytes(url) {
  if (url.protocol === "file:") {
    const { readFile } = await import("node:fs/promises");
    return new Uint8Array(await readFile(url));
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url.pathname}: ${response.status} ${response.statusText}`);
  return new Uint8Array(await response.arrayBuffer());
}

/** `url` as Pyodide's indexURL: a path with its last "/" under node, else the URL itself. */
async function indexLocation(url) {
  if (url.protocol !== "file:") return url.href;
  const { fileURLToPath } = await import("node:url");
  return fileURLToPath(url).replace(/\/?$/, "/");
}

/** A Python value (a PyProxy or a plain value) as plain JavaScript, the proxy freed. */
function plain(value) {
  if (!value?.toJs) return value;
  try {
    return value.toJs({ dict_converter: Object.fromEntries, create_pyproxies: false });
  } finally {
    value.destroy();
  }
}

/** A run as the checker's host module reads it: its names, no JavaScript null (which Pyodide
 * would give Python as a value of its own, not None). */
function runForPython(run) {
  const entry = {
    case: run.case,
    stdout: run.stdout ?? new Uint8Array(),
    stderr: run.stderr ?? new Uint8Array(),
    timed_out: Boolean(run.timedOut),
    seconds: run.seconds ?? 0,
  };
  if (run.status != null) entry.status = run.status;
  if (run.signal != null) entry.signal = run.signal;
  if (run.cut) entry.cut = run.cut;
  return entry;
}

/**
 * Starts Pyodide and loads the checker. `pyodideURL` and `filesURL` default to the site's
 * vendor/pyodide/ and pruefen/.
 */
export async function loadChecker({ pyodideURL = new URL("vendor/pyodide/", site), filesURL = new URL("pruefen/", site) } = {}) {
  const [{ loadPyodide }, listing] = await Promise.all([
    import(new URL("pyodide.mjs", pyodideURL).href),
    readBytes(new URL("files.json", filesURL)),
  ]);
  const files = JSON.parse(new TextDecoder().decode(listing));
  const index = await indexLocation(pyodideURL);
  // packageBaseUrl: Pyodide's default for packages is a CDN; the checker needs none, and
  // nothing is to be fetched from outside the site.
  const pyodide = await loadPyodide({ indexURL: index, packageBaseUrl: index, stdout: () => {}, stderr: () => {} });
  // The checker's library goes where Python looks for installed packages anyway.
  const packages = pyodide.runPython("import sysconfig; sysconfig.get_paths()['purelib']");
  await Promise.all(
    files.python.map(async (path) => {
      const target = `${packages}/${path}`;
      pyodide.FS.mkdirTree(target.slice(0, target.lastIndexOf("/")));
      pyodide.FS.writeFile(target, await readBytes(new URL(`python/${path}`, filesURL)));
    }),
  );
  const hosted = pyodide.pyimport(HOSTED_MODULE);
  const loaded = new Map();

  /** The folder of `program`'s cases in Pyodide's file system, written there on first use. */
  async function caseFolder(program) {
    if (!Object.hasOwn(files.cases, program)) {
      throw new Error(`no cases for ${JSON.stringify(program)}; the programs: ${Object.keys(files.cases).join(", ")}`);
    }
    const folder = `${CASES}/${program}`;
    if (!loaded.has(program)) {
      loaded.set(
        program,
        (async () => {
          pyodide.FS.mkdirTree(folder);
          for (const name of files.cases[program]) {
            pyodide.FS.writeFile(`${folder}/${name}`, await readBytes(new URL(`cases/${program}/${name}`, filesURL)));
          }
        })(),
      );
    }
    await loaded.get(program);
    return folder;
  }

  return {
    pyodide,

    /**
     * The checker's bounds of a run and the targets a case's "stdout" header may name:
     * { timeout (seconds), outputLimit (bytes per stream), devices, plainName (the source of
     * the pattern of a file name in the run's own folder) }.
     */
    async limits() {
      const limits = plain(hosted.limits());
      return { timeout: limits.timeout, outputLimit: limits.output_limit, devices: limits.devices, plainName: limits.plain_name };
    },

    /**
     * `program`'s cases in the order the checker runs them: { name, description, terminal,
     * stdin (Uint8Array, null for a terminal session), stdoutTarget (null for a pipe, else
     * the file standard output goes to, as "/dev/full"), demand, counted, points }. A
     * terminal session is not run in the page; `counted` says how the checker counts it.
     */
    async cases(program, { strict = false } = {}) {
      const folder = await caseFolder(program);
      return plain(hosted.case_list.callKwargs(folder, { strict })).map((item) => ({
        name: item.name,
        description: item.description,
        terminal: item.terminal,
        stdin: item.stdin ?? null,
        stdoutTarget: item.stdout_target ?? null,
        demand: item.demand,
        counted: item.counted,
        points: item.points,
      }));
    },

    /**
     * The report on `runs` of `program`'s cases: { text, json, leftOut, passed, total, points,
     * maxPoints }. `text` is what lernprogramme-check writes, then a line per terminal
     * session left out; `json` its --format json report, parsed. `timeout` (seconds) and
     * `outputLimit` (bytes per stream) are the bounds the runs were made with; `strict`
     * compares every case byte for byte (our own build); `points` weighs cases by name.
     */
    async judge(program, runs, { strict = false, timeout, outputLimit, executable, points } = {}) {
      const folder = await caseFolder(program);
      const options = { strict };
      if (timeout != null) options.timeout = timeout;
      if (outputLimit != null) options.output_limit = outputLimit;
      if (executable != null) options.executable = executable;
      const given = pyodide.toPy(runs.map(runForPython));
      const weights = points ? pyodide.toPy(points) : undefined;
      if (weights) options.points = weights;
      try {
        const report = plain(hosted.judge_runs.callKwargs(program, folder, given, options));
        return {
          text: report.text,
          json: JSON.parse(report.json),
          leftOut: report.left_out,
          passed: report.passed,
          total: report.total,
          points: report.points,
          maxPoints: report.max_points,
        };
      } finally {
        given.destroy();
        weights?.destroy();
      }
    },
  };
}
