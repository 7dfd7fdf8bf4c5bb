// The page's worker: the library's glue above this loads the wasm, and this
// streams a file through it in chunks read with File.slice(), so that a file
// of any size takes a few chunks of memory. Every decision is the library's;
// this reads, hands over and passes on what it says.
'use strict';

// Chunks sent to the page and not yet written there: enough to keep both
// sides busy, few enough that a slow disk does not fill the memory.
const InFlight = 4;

let lib = null;
let job = 0;
let file = null;
let encrypt = false;
let cancelled = false;
let credits = InFlight;
let wakeWriter = null;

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

function credit() {
    ++credits;
    if (wakeWriter) {
        wakeWriter();
        wakeWriter = null;
    }
}

async function run(takeOffer) {
    if (takeOffer && lib._vlm_job_take_offer(job) !== 0)
        return fail();
    credits = InFlight;
    const total = file.size;
    const chunkSize = lib._vlm_chunk_size();
    const chunk = lib._vlm_alloc(chunkSize);
    const began = performance.now();
    // Reads run ahead of the cipher: each is a round trip to the browser's
    // file reader, which one at a time would wait on.
    const reads = [];
    let next = 0;
    const readAhead = () => {
        for (; reads.length < InFlight && next < total; next += chunkSize)
            reads.push(file.slice(next, next + chunkSize).arrayBuffer());
    };
    try {
        for (let done = 0; done < total && !cancelled;) {
            readAhead();
            while (credits === 0 && !cancelled)
                await new Promise((resolve) => { wakeWriter = resolve; });
            const bytes = new Uint8Array(await reads.shift());
            if (cancelled)
                break;
            lib.HEAPU8.set(bytes, chunk);
            if (lib._vlm_job_run(job, chunk, bytes.length) !== 0)
                return fail();
            const out = lib.HEAPU8.slice(chunk, chunk + bytes.length);
            done += bytes.length;
            --credits;
            postMessage({type: 'chunk', data: out, done, total,
                         text: text(lib._vlm_progress_text(performance.now() - began, done, total))}, [out.buffer]);
        }
    } finally {
        lib._vlm_free(chunk, chunkSize);
        endJob();
    }
    postMessage({type: cancelled ? 'cancelled' : 'done'});
}

function fail() {
    const said = text(lib._vlm_error());
    endJob();
    postMessage({type: 'failed', text: said});
}

const handlers = {
    start: (m) => start(m),
    go: (m) => run(m.takeOffer),
    drop: () => endJob(),
    written: () => credit(),
    cancel: () => { cancelled = true; credit(); },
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
