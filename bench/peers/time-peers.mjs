// Times each peer on each file: median milliseconds of `rounds` runs after one warm-up.
// Prints one JSON object: {"sharp/tide.jpg": ms, ...}. Files come as arguments.
import { readFileSync } from 'node:fs';
import { basename } from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const sharp = require('sharp');
const ColorThief = require('colorthief');
const Vibrant = require('node-vibrant');

const rounds = Number(process.env.PEER_ROUNDS || 7);
const files = process.argv.slice(2);

// colorthief and node-vibrant decode the whole image in JavaScript: on the 6000 and 8000 px PNGs
// (41 and 73 MB) that is 3 to 11 seconds a run and up to 1.5 GB, so on files past this size they
// run once after the warm-up; the interleaved rounds of ./run still give a median and a spread.
const kLargeFileBytes = 16 * 1024 * 1024;

const peers = {
  // Shrink-on-load resize to the 32 × 32 sample, raw pixels out.
  sharp: { run: (bytes) => sharp(bytes).resize(32, 32, { fit: 'fill' }).raw().toBuffer() },
  colorthief: { run: (bytes, path) => ColorThief.getPalette(path, 8), decodesInJavaScript: true },
  'node-vibrant': { run: (bytes) => Vibrant.from(bytes).getPalette(), decodesInJavaScript: true },
};

async function median(fn, rounds) {
  await fn();
  const times = [];
  for (let i = 0; i < rounds; ++i) {
    const start = process.hrtime.bigint();
    await fn();
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

const out = {};
for (const path of files) {
  const bytes = readFileSync(path);
  for (const [name, peer] of Object.entries(peers)) {
    const runs = peer.decodesInJavaScript && bytes.length > kLargeFileBytes ? 1 : rounds;
    try {
      out[`${name}/${basename(path)}`] = await median(() => peer.run(bytes, path), runs);
    } catch (e) {
      console.error(`${name} on ${basename(path)}: ${e.message.split('\n')[0]}`);
    }
  }
}
console.log(JSON.stringify(out));
