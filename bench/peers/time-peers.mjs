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

const peers = {
  // Shrink-on-load resize to the 32 × 32 sample, raw pixels out.
  sharp: (bytes) => sharp(bytes).resize(32, 32, { fit: 'fill' }).raw().toBuffer(),
  colorthief: (bytes, path) => ColorThief.getPalette(path, 8),
  'node-vibrant': (bytes) => Vibrant.from(bytes).getPalette(),
};

async function median(fn) {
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
  for (const [name, fn] of Object.entries(peers)) {
    try {
      out[`${name}/${basename(path)}`] = await median(() => fn(bytes, path));
    } catch (e) {
      console.error(`${name} on ${basename(path)}: ${e.message.split('\n')[0]}`);
    }
  }
}
console.log(JSON.stringify(out));
