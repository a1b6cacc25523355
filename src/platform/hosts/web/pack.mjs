// Lays out the page for serving, at build time:
//   node pack.mjs FOLDER SOURCE[=NAME]...
// FOLDER is made afresh with each SOURCE in it (as NAME when given, a path
// inside FOLDER). sw.js, the service worker, gets the page's version (a
// digest of every other file) and the list of the files it keeps for
// playing offline. Then every file that compresses gets its gzip and brotli
// copies beside it (FILE.gz, FILE.br), which the page's server sends.
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { basename, dirname, extname, join } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const COMPRESSED = new Set(['.html', '.js', '.css', '.wasm', '.webmanifest', '.json', '.txt']);

const [folder, ...sources] = process.argv.slice(2);
if (!folder || sources.length === 0) {
  console.error('usage: node pack.mjs FOLDER SOURCE[=NAME]...');
  process.exit(2);
}

rmSync(folder, { recursive: true, force: true });
const names = [];
for (const source of sources) {
  const split = source.indexOf('=');
  const from = split < 0 ? source : source.slice(0, split);
  const name = split < 0 ? basename(source) : source.slice(split + 1);
  mkdirSync(dirname(join(folder, name)), { recursive: true });
  copyFileSync(from, join(folder, name));
  names.push(name);
}
names.sort();

// The version: any change to any file of the page makes a new one.
const digest = createHash('sha256');
for (const name of names.filter((n) => n !== 'sw.js')) {
  digest.update(name + '\0');
  digest.update(readFileSync(join(folder, name)));
}
const version = digest.digest('hex').slice(0, 16);
if (names.includes('sw.js')) {
  // The recording player is fetched only when a recording is watched.
  const kept = ['./', ...names.filter((n) => n !== 'sw.js' && !n.startsWith('kadrix-watch.'))].map((n) => JSON.stringify(n.startsWith('.') ? n : `./${n}`));
  const worker = readFileSync(join(folder, 'sw.js'), 'utf8')
    .replace("'@VERSION@'", JSON.stringify(version))
    .replace("['@FILES@']", `[${kept.join(', ')}]`);
  writeFileSync(join(folder, 'sw.js'), worker);
}

for (const name of names.filter((n) => COMPRESSED.has(extname(n)))) {
  const bytes = readFileSync(join(folder, name));
  writeFileSync(join(folder, `${name}.gz`), gzipSync(bytes, { level: 9 }));
  writeFileSync(
    join(folder, `${name}.br`),
    brotliCompressSync(bytes, {
      params: {
        [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
        [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
      },
    })
  );
}
console.log(`the page, version ${version}: ${names.length} files in ${folder}`);
