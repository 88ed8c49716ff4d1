// Starts tools/web/serve.sh (the same server as ./run web) on a free loopback port
// for the browser test and the benchmark; resolves once it answers.
import { spawn } from 'node:child_process';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

export async function startServer(dir, port = 0) {
  const chosen = port || await freePort();
  const child = spawn(path.join(here, 'serve.sh'), [dir, '127.0.0.1', String(chosen)],
                      { stdio: ['ignore', 'ignore', 'inherit'], detached: false });
  const url = `http://127.0.0.1:${chosen}/`;
  for (let i = 0; i < 100; ++i) {
    if (child.exitCode !== null) throw new Error(`the static server stopped (status ${child.exitCode})`);
    const up = await fetch(url, { method: 'HEAD' }).then((r) => r.ok, () => false);
    if (up) break;
    await new Promise((r) => setTimeout(r, 100));
    if (i === 99) throw new Error('the static server did not answer');
  }
  return {
    url, port: chosen,
    stop: () => new Promise((resolve) => {
      // Stopped already (a signal leaves no exit code): there is nothing to wait for.
      if (child.exitCode !== null || child.signalCode !== null) return resolve();
      child.once('exit', resolve);
      child.kill('SIGTERM');
    }),
  };
}
