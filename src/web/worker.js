// The page's worker: the library's glue above this loads the wasm, and this
// streams a file through it in chunks read with File.slice(), so that a file
// of any size takes a few chunks of memory. Every decision is the library's;
// this reads, hands over and passes on what it says.
'use strict';

// Chunks read ahead of the cipher, and written chunks not yet on disk:
// enough to keep the reader, the cipher and the disk busy, few enough that a
// slow disk does not fill the memory.
const InFlight = 4;

let lib = null;
let job = 0;
let file = null;
let encrypt = false;
let cancelled = false;
let stop = null; // ends a wait on the disk when the run is cancelled

const text = (pointer) => lib.UTF8ToString(pointer);

// Into wasm memory, the caller's copy wiped; freed (and wiped) by `use`'s end.
function withBytes(bytes, use) {
    const pointer = lib._vlm_alloc(bytes.length);
    lib.HEAPU8.set(bytes, pointer);
    bytes.fill(0);
    try {
        return use(pointer, bytes.length);
    } finally {
        lib._vlm_free(pointer, bytes.length);
    }
}

function endJob() {
    if (job)
        lib._vlm_job_free(job);
    job = 0;
    file = null;
}

function start(message) {
    endJob();
    cancelled = false;
    file = message.file;
    encrypt = message.encrypt;
    job = withBytes(message.passphrase, (pass, passSize) =>
        withBytes(message.confirm, (again, againSize) =>
            lib._vlm_job_new(encrypt ? 1 : 0, message.algorithm, pass, passSize, again, againSize)));
    if (!job)
        return postMessage({type: 'refused', text: text(lib._vlm_error())});
    const outputName = withName(file.name);
    if (encrypt)
        return postMessage({type: 'verdict', outcome: 0, text: '', outputName});
    return file.slice(0, lib._vlm_start_size()).arrayBuffer().then((buffer) => {
        const outcome = withBytes(new Uint8Array(buffer), (p, n) => lib._vlm_job_judge(job, p, n));
        const said = outcome === -1 ? text(lib._vlm_error()) : text(lib._vlm_job_text(job));
        if (outcome === -1 || outcome === 3)
            endJob();
        postMessage({type: outcome === -1 || outcome === 3 ? 'refused' : 'verdict', outcome, text: said, outputName});
    });
}

function withName(name) {
    const size = lib.lengthBytesUTF8(name) + 1;
    const pointer = lib._vlm_alloc(size);
    lib.stringToUTF8(name, pointer, size);
    const result = text(lib._vlm_output_name(pointer));
    lib._vlm_free(pointer, size);
    return result;
}

// The picked file's stream, opened here: chunks handed to the page's thread
// would grow its memory with the file. The tests stand in for the disk here.
function writableFor(handle) {
    return handle.createWritable();
}

// Where the output goes: the file picked, written as it is made, or Blobs,
// which the browser keeps outside this heap, handed to the page as one at
// the end. Each chunk's bytes are wiped once they are written.
async function openOutput(handle) {
    if (!handle) {
        const parts = [];
        return {
            write: async (bytes) => { parts.push(new Blob([bytes])); bytes.fill(0); },
            close: async () => new Blob(parts),
            abort: () => { parts.length = 0; },
        };
    }
    const writable = await writableFor(handle);
    return {
        write: async (bytes) => { await writable.write(bytes); bytes.fill(0); },
        close: async () => { await writable.close(); return null; },
        abort: () => { writable.abort().catch(() => {}); },
    };
}

const writeFailed = (error) => { throw new Error(`Cannot write the result: ${error.message}`); };

// A write under way. The run sees its failure when it waits for it, so it is
// not reported as unhandled before.
function startWrite(output, bytes) {
    const writing = output.write(bytes).catch(writeFailed);
    writing.catch(() => {});
    return writing;
}

// Waits for `promise`, or for Cancel, whichever comes first: a disk that
// hangs must not hold the run.
function unlessCancelled(promise) {
    if (cancelled)
        return Promise.resolve();
    return Promise.race([promise, new Promise((resolve) => { stop = resolve; })]);
}

async function run(message) {
    if (message.takeOffer && lib._vlm_job_take_offer(job) !== 0)
        return fail(text(lib._vlm_error()));
    let output;
    try {
        output = await openOutput(message.handle);
    } catch (error) {
        return fail(`Cannot save there: ${error.message}`);
    }
    const total = file.size;
    const chunkSize = lib._vlm_chunk_size();
    const chunk = lib._vlm_alloc(chunkSize);
    const began = performance.now();
    // Reads run ahead of the cipher: each is a round trip to the browser's
    // file reader, which one at a time would wait on.
    const reads = [], writes = [];
    let next = 0;
    const readAhead = () => {
        for (; reads.length < InFlight && next < total; next += chunkSize)
            reads.push(file.slice(next, next + chunkSize).arrayBuffer());
    };
    try {
        for (let done = 0; done < total && !cancelled;) {
            readAhead();
            if (writes.length === InFlight)
                await unlessCancelled(writes.shift());
            const bytes = new Uint8Array(await reads.shift());
            if (cancelled)
                break;
            lib.HEAPU8.set(bytes, chunk);
            bytes.fill(0);
            if (lib._vlm_job_run(job, chunk, bytes.length) !== 0)
                throw new Error(text(lib._vlm_error()));
            writes.push(startWrite(output, lib.HEAPU8.slice(chunk, chunk + bytes.length)));
            done += bytes.length;
            postMessage({type: 'progress', done, total,
                         text: text(lib._vlm_progress_text(performance.now() - began, done, total))});
        }
        await unlessCancelled(Promise.all(writes));
        if (cancelled) {
            output.abort();
            return postMessage({type: 'cancelled'});
        }
        const blob = await output.close().catch(writeFailed);
        postMessage({type: 'done', blob});
    } catch (error) {
        output.abort();
        postMessage({type: 'failed', text: error.message});
    } finally {
        lib._vlm_free(chunk, chunkSize);
        endJob();
    }
}

function fail(said) {
    endJob();
    postMessage({type: 'failed', text: said});
}

const handlers = {
    start: (m) => start(m),
    go: (m) => run(m),
    drop: () => endJob(),
    cancel: () => {
        cancelled = true;
        if (stop)
            stop();
    },
};

const ready = VellumorModule().then((module) => {
    lib = module;
    const algorithms = [];
    for (let i = 0; i < lib._vlm_algorithm_count(); ++i)
        algorithms.push(text(lib._vlm_algorithm_name(i)));
    postMessage({type: 'ready', algorithms});
});

onmessage = (event) => {
    ready.then(() => handlers[event.data.type](event.data)).catch((error) => {
        endJob();
        postMessage({type: 'failed', text: String(error && error.message || error)});
    });
};
