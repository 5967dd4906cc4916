// The JavaScript side of the clustering comparison: reads the point sets that
// bench_cluster_compare generated and prints, per set and zoom, the median time of loading
// them (radius 40 at extent 256) and asking for the clusters of the whole world.
//   node supercluster_bench.js DIR [FILE]     (FILE: only that set)
//   node supercluster_bench.js DIR FILE sweep  the way a map uses it: one load (which builds
//                                              every zoom), then the clusters of each zoom from
//                                              3 to 20; prints set, points, median ms, clusters
//                                              summed over zooms
import fs from 'node:fs';
import path from 'node:path';
import Supercluster from 'supercluster';

const zooms = [3, 12, 18];
const dir = process.argv[2];
const only = process.argv[3];
if (!dir) {
    console.error('usage: node supercluster_bench.js DIR');
    process.exit(2);
}

function readFeatures(file) {
    const bytes = fs.readFileSync(file);
    const flat = new Float64Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));
    const features = new Array(flat.length / 2);
    for (let i = 0; i < features.length; i++) {
        features[i] = {
            type: 'Feature',
            properties: {index: i},
            geometry: {type: 'Point', coordinates: [flat[2 * i + 1], flat[2 * i]]},
        };
    }
    return features;
}

function runOnce(features, zoom) {
    const start = process.hrtime.bigint();
    const index = new Supercluster({radius: 40, extent: 256}).load(features);
    const clusters = index.getClusters([-180, -85, 180, 85], zoom);
    const ms = Number(process.hrtime.bigint() - start) / 1e6;
    return {ms, clusters: clusters.length};
}

function sweepOnce(features) {
    const start = process.hrtime.bigint();
    const index = new Supercluster({radius: 40, extent: 256}).load(features);
    let clusters = 0;
    for (let zoom = 3; zoom <= 20; zoom++) clusters += index.getClusters([-180, -85, 180, 85], zoom).length;
    const ms = Number(process.hrtime.bigint() - start) / 1e6;
    return {ms, clusters};
}

const manifest = fs.readFileSync(path.join(dir, 'sets.tsv'), 'utf8').trim().split('\n');
if (process.argv[4] === 'sweep') {
    for (const line of manifest) {
        const [name, count, file] = line.split('\t');
        if (file !== only) continue;
        const features = readFeatures(path.join(dir, file));
        sweepOnce(features);  // lets the JIT compile the hot paths first
        const runs = [];
        const started = Date.now();
        while (runs.length < 3 || (runs.length < 9 && Date.now() - started < 2000)) runs.push(sweepOnce(features));
        runs.sort((a, b) => a.ms - b.ms);
        const median = runs[Math.floor(runs.length / 2)];
        console.log([name, count, median.ms.toFixed(3), median.clusters].join('\t'));
    }
    process.exit(0);
}
for (const line of manifest) {
    const [name, count, file] = line.split('\t');
    if (only && file !== only) continue;
    const features = readFeatures(path.join(dir, file));
    for (const zoom of zooms) {
        // Lets the JIT compile the hot paths first.
        for (let warm = Date.now(), n = 0; n < 1 || Date.now() - warm < 200; n++) runOnce(features, zoom);
        const runs = [];
        const started = Date.now();
        while (runs.length < 3 || (runs.length < 15 && Date.now() - started < 1000)) {
            runs.push(runOnce(features, zoom));
        }
        runs.sort((a, b) => a.ms - b.ms);
        const median = runs[Math.floor(runs.length / 2)];
        console.log([name, count, zoom, median.ms.toFixed(3), median.clusters].join('\t'));
    }
}
