// What the browser scripts share: their command line, Chromium's sandbox flag
// and the tally of checks.
const args = process.argv.slice(2);

// The value after `--name` on the command line, or the fallback.
export function arg(name, fallback) {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
}

// Chromium refuses its sandbox to root.
export const sandboxArgs = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];

const failures = [];
export function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
  return ok;
}

// Ends the run: status 1 when any check failed.
export function finish(label) {
  if (failures.length) {
    console.log(`${label}: ${failures.length} check(s) failed`);
    process.exit(1);
  }
  console.log(`${label}: all checks passed`);
}
