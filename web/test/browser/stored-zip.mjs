// Reading the presentation ZIP as a recipient's unpacker would: every entry of a ZIP of stored
// (uncompressed) entries with its CRC-32 checked, and the entries written out into a folder.
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { crc32 } from 'node:zlib';

/** Every entry of a ZIP of stored entries, its CRC-32 checked: name, method, DOS date and time, Unix mode, data. */
export function storedEntries(bytes) {
  const end = bytes.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  const count = bytes.readUInt16LE(end + 10);
  let at = bytes.readUInt32LE(end + 16);
  const entries = [];
  for (let i = 0; i < count; i += 1) {
    assert.equal(bytes.readUInt32LE(at), 0x02014b50, 'a central directory record');
    const nameLength = bytes.readUInt16LE(at + 28);
    const local = bytes.readUInt32LE(at + 42);
    const size = bytes.readUInt32LE(at + 20);
    const start = local + 30 + bytes.readUInt16LE(local + 26) + bytes.readUInt16LE(local + 28);
    const data = bytes.subarray(start, start + size);
    const name = bytes.toString('utf8', at + 46, at + 46 + nameLength);
    assert.equal(crc32(data), bytes.readUInt32LE(at + 16), `checksum of ${name}`);
    entries.push({
      name,
      method: bytes.readUInt16LE(at + 10),
      time: bytes.readUInt16LE(at + 12),
      date: bytes.readUInt16LE(at + 14),
      mode: bytes.readUInt32LE(at + 38) >>> 16,
      data,
    });
    at += 46 + nameLength + bytes.readUInt16LE(at + 30) + bytes.readUInt16LE(at + 32);
  }
  return entries;
}

/** Writes `entries` (from storedEntries) below `folder`; names ending in "/" become folders. */
export async function unpackEntries(entries, folder) {
  for (const entry of entries) {
    const target = join(folder, entry.name);
    assert.ok(target.startsWith(join(folder, '/')), `${entry.name} stays inside the folder`);
    if (entry.name.endsWith('/')) await mkdir(target, { recursive: true });
    else {
      await mkdir(dirname(target), { recursive: true });
      await writeFile(target, entry.data);
    }
  }
}
