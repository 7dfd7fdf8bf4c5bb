// The page's worker: the library's glue above this loads the wasm, and this
// streams a file in chunks read with File.slice(), so that a file of any
// size takes a few chunks of memory. It reads and writes; cipher workers, run
// from this same script, each with the library's wasm of its own, cipher, so
// that the reading and the writing go on beside the cipher. Every decision is
// the library's; this reads, hands over and passes on what it says.
'use strict';

// Chunks read ahead of the cipher, and written chunks not yet on disk:
// enough to keep the reader, the cipher and the disk busy, few enough that a
// slow disk does not fill the memory.
const InFlight = 4;
// The cipher workers' name, which tells them from the page's worker.
const CipherWorker = 'cipher';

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
    if (encrypt) {
        postMessage({type: 'verdict', outcome: 0, text: '', outputName});
        return goAheadIf(message, 0);
    }
    return file.slice(0, lib._vlm_start_size()).arrayBuffer().then((buffer) => {
        const outcome = withBytes(new Uint8Array(buffer), (p, n) => lib._vlm_job_judge(job, p, n));
        const said = outcome === -1 ? text(lib._vlm_error()) : text(lib._vlm_job_text(job));
        if (outcome === -1 || outcome === 3)
            endJob();
        postMessage({type: outcome === -1 || outcome === 3 ? 'refused' : 'verdict', outcome, text: said, outputName});
        return goAheadIf(message, outcome);
    });
}

// A run into Blobs that asks the user nothing goes ahead at once where the
// page says so, without waiting for its 'go': its thread is still showing
// the click, a frame's time.
function goAheadIf(message, outcome) {
    if (message.goAhead && outcome === 0)
        return run({});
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
    const workers = keyWorkers();
    const chainSize = lib._vlm_job_chain_size(job);
    const began = performance.now();
    // Reads run ahead of the cipher, so that the cipher workers never wait
    // for the browser's file reader. Each cipher worker has a chunk to cipher
    // and the next waiting; one alone has a few, so that a pause on this
    // thread (a Blob made, a read come in) leaves it no gap.
    const reads = [], ciphered = [], writes = [];
    const depth = Math.max(InFlight, 2 * workers.length);
    let next = 0, sent = 0, chain = null;
    const readAhead = () => {
        for (; reads.length < depth && next < total; next += chunkSize)
            reads.push(file.slice(next, next + chunkSize).arrayBuffer());
    };
    try {
        for (let done = 0; done < total && !cancelled;) {
            readAhead();
            if (reads.length && ciphered.length < depth) {
                // One chain's reads go on in copies made here: the reads' own
                // buffers are memory this thread's collector is not told of,
                // and with nothing else here to make it collect they grew
                // the tab's memory with the file. Several cipher workers,
                // which this thread's copying would hold back, take them.
                const read = new Uint8Array(await reads.shift());
                const several = workers.length > 1;
                const bytes = several ? read : new Uint8Array(read);
                if (!several)
                    read.fill(0);
                // Where the chunks are deciphered apart, the next starts
                // from this one's last cipher block.
                const from = chain;
                chain = chainSize && bytes.length >= chainSize ? bytes.slice(bytes.length - chainSize) : null;
                ciphered.push(cipherOn(workers[sent++ % workers.length], bytes, from));
                continue;
            }
            const bytes = await unlessCancelled(ciphered.shift());
            if (cancelled)
                break;
            if (writes.length === InFlight)
                await unlessCancelled(writes.shift());
            writes.push(startWrite(output, bytes));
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
        endCiphers();
        endJob();
    }
}

// The cipher workers, made when a run first needs them and kept for the
// next; the answers they owe, by ticket.
const ciphers = [];
const owed = new Map();
let tickets = 0;
let source = null; // this script, given by the page

function cipherWorker() {
    const worker = new Worker(source, {name: CipherWorker});
    worker.onmessage = ({data}) => answered(data);
    worker.onerror = (event) => {
        event.preventDefault();
        for (const {reject} of owed.values())
            reject(new Error(`The cipher stopped: ${event.message}`));
        owed.clear();
    };
    return worker;
}

// As many cipher workers as the library says the run takes, each keyed: the
// key goes to each in a buffer of its own, moved there, wiped there.
function keyWorkers() {
    const count = lib._vlm_job_workers(job, navigator.hardwareConcurrency || 1);
    while (ciphers.length < count)
        ciphers.push(cipherWorker());
    const keySize = lib._vlm_key_size();
    const pointer = lib._vlm_alloc(keySize);
    try {
        lib._vlm_job_key(job, pointer);
        for (const worker of ciphers.slice(0, count)) {
            const key = lib.HEAPU8.slice(pointer, pointer + keySize);
            worker.postMessage({type: 'key', encrypt, algorithm: lib._vlm_job_algorithm(job), key}, [key.buffer]);
        }
    } finally {
        lib._vlm_free(pointer, keySize);
    }
    return ciphers.slice(0, count);
}

// The chunk ciphered in its own buffer, which goes to the worker and back.
function cipherOn(worker, bytes, chain) {
    const ticket = ++tickets;
    const answer = new Promise((resolve, reject) => owed.set(ticket, {resolve, reject}));
    answer.catch(() => {}); // seen when the run waits for it
    worker.postMessage({type: 'cipher', ticket, bytes, chain}, [bytes.buffer]);
    return answer;
}

// An answer for a run that has ended is wiped and dropped.
function answered({ticket, bytes, failure}) {
    const waiting = owed.get(ticket);
    owed.delete(ticket);
    if (!waiting)
        return bytes && bytes.fill(0);
    if (failure)
        return waiting.reject(new Error(failure));
    waiting.resolve(bytes);
}

function endCiphers() {
    owed.clear();
    for (const worker of ciphers)
        worker.postMessage({type: 'end'});
}

function fail(said) {
    endJob();
    postMessage({type: 'failed', text: said});
}

const handlers = {
    start: (m) => start(m),
    go: (m) => run(m),
    drop: () => endJob(),
    source: (m) => { source = URL.createObjectURL(new Blob([m.text], {type: 'text/javascript'})); },
    cancel: () => {
        cancelled = true;
        if (stop)
            stop();
    },
};

// A cipher worker's own: its cipher, and the chunk and the chain block in
// its wasm memory.
const own = {cipher: 0, failure: '', chunk: 0, chunkSize: 0, chain: 0, chainSize: 0};

function freeOwn() {
    if (own.cipher)
        lib._vlm_cipher_free(own.cipher);
    lib._vlm_free(own.chunk, own.chunkSize);
    lib._vlm_free(own.chain, own.chainSize);
    Object.assign(own, {cipher: 0, chunk: 0, chunkSize: 0, chain: 0, chainSize: 0});
}

// Room in wasm memory for `size` bytes at `own[name]`, kept for the chunks after.
function room(name, size) {
    if (own[`${name}Size`] < size) {
        lib._vlm_free(own[name], own[`${name}Size`]);
        own[name] = lib._vlm_alloc(size);
        own[`${name}Size`] = size;
    }
    return own[name];
}

function cipherChunk({ticket, bytes, chain}) {
    if (!own.cipher)
        return postMessage({ticket, failure: own.failure || 'The cipher was not keyed.'});
    const chunk = room('chunk', bytes.length);
    lib.HEAPU8.set(bytes, chunk);
    let from = 0;
    if (chain) {
        from = room('chain', chain.length);
        lib.HEAPU8.set(chain, from);
    }
    if (lib._vlm_cipher_run(own.cipher, chunk, bytes.length, from) !== 0) {
        bytes.fill(0);
        return postMessage({ticket, failure: text(lib._vlm_error())});
    }
    bytes.set(lib.HEAPU8.subarray(chunk, chunk + bytes.length));
    postMessage({ticket, bytes}, [bytes.buffer]);
}

const cipherHandlers = {
    key: ({encrypt: encrypting, algorithm, key}) => {
        freeOwn();
        own.cipher = withBytes(key, (pointer, size) => lib._vlm_cipher_new(encrypting ? 1 : 0, algorithm, pointer, size));
        own.failure = own.cipher ? '' : text(lib._vlm_error());
    },
    cipher: cipherChunk,
    end: freeOwn,
};

const isCipherWorker = self.name === CipherWorker;

const ready = VellumorModule().then((module) => {
    lib = module;
    if (isCipherWorker)
        return;
    const algorithms = [];
    for (let i = 0; i < lib._vlm_algorithm_count(); ++i)
        algorithms.push(text(lib._vlm_algorithm_name(i)));
    postMessage({type: 'ready', algorithms});
});

onmessage = (event) => {
    ready.then(() => (isCipherWorker ? cipherHandlers : handlers)[event.data.type](event.data)).catch((error) => {
        if (isCipherWorker)
            return postMessage({ticket: event.data.ticket, failure: String(error && error.message || error)});
        endJob();
        postMessage({type: 'failed', text: String(error && error.message || error)});
    });
};
