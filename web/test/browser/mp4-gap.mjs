// A copy of an MP4 file with a run of unused bytes inserted into its media data, for seeking tests.
// The example's film is smaller than one attachment answer (1 MiB), so a browser gets all of it
// with its first range request and never asks for another. With a gap of more than 1 MiB in the
// middle of the media data, playing on from the middle needs a range request that starts past the
// first answer. The file stays valid: the media data box grows by the gap and every chunk offset
// behind the gap moves with it.

const containers = new Set(['moov', 'trak', 'mdia', 'minf', 'stbl']);

function boxes(bytes, start, end, found) {
  for (let at = start; at < end; ) {
    const view = new DataView(bytes.buffer, bytes.byteOffset + at);
    let size = view.getUint32(0);
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    let header = 8;
    if (size === 1) {
      size = Number(view.getBigUint64(8));
      header = 16;
    } else if (size === 0) {
      size = end - at;
    }
    if (size < header || at + size > end) throw new Error(`Malformed MP4 box ${type} at ${at}.`);
    if (containers.has(type)) boxes(bytes, at + header, at + size, found);
    else if (type === 'stco' || type === 'co64' || type === 'mdat') found.push({ type, at, header, size });
    at += size;
  }
  return found;
}

// The positions and values of every chunk offset of every track.
function chunkOffsets(bytes, tables) {
  const offsets = [];
  for (const table of tables) {
    const view = new DataView(bytes.buffer, bytes.byteOffset + table.at + table.header);
    const count = view.getUint32(4);
    const wide = table.type === 'co64';
    for (let index = 0; index < count; index += 1) {
      const position = 8 + index * (wide ? 8 : 4);
      const value = wide ? Number(view.getBigUint64(position)) : view.getUint32(position);
      offsets.push({ position: table.at + table.header + position, wide, value });
    }
  }
  return offsets;
}

/** `source` (a Buffer holding one MP4 file) with `gap` zero bytes at the chunk nearest `fraction` of its media data. */
export function mp4WithGap(source, gap, fraction = 0.4) {
  const found = boxes(source, 0, source.length, []);
  const media = found.filter((box) => box.type === 'mdat');
  if (media.length !== 1 || media[0].header !== 8) throw new Error('Expected one media data box with a 32-bit size.');
  const [mdat] = media;
  const offsets = chunkOffsets(source, found.filter((box) => box.type !== 'mdat'));
  const wanted = mdat.at + mdat.header + fraction * (mdat.size - mdat.header);
  const split = Math.min(...offsets.map((offset) => offset.value).filter((value) => value >= wanted));
  if (!Number.isFinite(split)) throw new Error('No chunk lies behind the wanted split point.');

  const output = Buffer.concat([source.subarray(0, split), Buffer.alloc(gap), source.subarray(split)]);
  const shifted = (position) => (position >= split ? position + gap : position);
  const view = new DataView(output.buffer, output.byteOffset);
  view.setUint32(shifted(mdat.at), mdat.size + gap);
  for (const offset of offsets) {
    if (offset.value < split) continue;
    if (offset.wide) view.setBigUint64(shifted(offset.position), BigInt(offset.value + gap));
    else view.setUint32(shifted(offset.position), offset.value + gap);
  }
  return output;
}
