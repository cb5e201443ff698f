// Compares two screenshots pixel by pixel and writes a picture of where they differ.
import {readFileSync, writeFileSync} from 'node:fs';
import {PNG} from 'pngjs';

/// Compares PNG files `a` and `b` of the same size. A pixel differs where any channel is more than
/// `tolerance` apart (text edges rasterised by another font engine stay under it). Writes `diff`:
/// the first picture faded, with the differing pixels in red. Returns {width, height, differing,
/// fraction} or throws when the sizes differ.
export function comparePng(a, b, diff, tolerance = 40) {
  const pa = PNG.sync.read(readFileSync(a));
  const pb = PNG.sync.read(readFileSync(b));
  if (pa.width !== pb.width || pa.height !== pb.height) {
    throw new Error(`${a} is ${pa.width}x${pa.height} but ${b} is ${pb.width}x${pb.height}`);
  }
  const out = new PNG({width: pa.width, height: pa.height});
  let differing = 0;
  for (let i = 0; i < pa.data.length; i += 4) {
    const d = Math.max(Math.abs(pa.data[i] - pb.data[i]), Math.abs(pa.data[i + 1] - pb.data[i + 1]),
        Math.abs(pa.data[i + 2] - pb.data[i + 2]));
    if (d > tolerance) {
      differing++;
      out.data.set([255, 0, 0, 255], i);
    } else {
      const grey = (pa.data[i] + pa.data[i + 1] + pa.data[i + 2]) / 3;
      const faded = 255 - (255 - grey) * 0.25;
      out.data.set([faded, faded, faded, 255], i);
    }
  }
  writeFileSync(diff, PNG.sync.write(out));
  const pixels = pa.width * pa.height;
  return {width: pa.width, height: pa.height, differing, fraction: differing / pixels};
}
