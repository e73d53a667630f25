// The page around the game: its file system (the preference store on IndexedDB), the canvas,
// offline play and what the browser tests read. Loaded before hexodus.js, which picks up Module.
"use strict";
(function () {
  const DATA = "/data";  // the game's data folder (prefs.db), kept in IndexedDB
  const SYNC_DELAY_MS = 200;  // writes within this time go to IndexedDB together
  const status = document.getElementById("status");
  const notice = document.getElementById("notice");
  const canvas = document.getElementById("canvas");

  // pending: the game has started on a database still being created (nothing to load from it);
  // writes wait for it.
  const store = { persistent: false, pending: false, syncing: false, dirty: false, timer: 0, waiters: [], syncs: 0 };

  // "Loading…" once this long has passed since the navigation without a frame (a phone on a slow
  // network); a quick start never lays it out.
  const LOADING_TEXT_AFTER_MS = 1000;
  const loadingText = setTimeout(() => (status.hidden = false), Math.max(0, LOADING_TEXT_AFTER_MS - performance.now()));

  // The program, being compiled since the page's head started it (index.html).
  const program = window.hexodusProgram;

  function tell(text) {
    notice.textContent = text;
    notice.hidden = false;
  }

  // Copies the in-memory files to IndexedDB; one call writes every changed file in one go.
  function runSync() {
    store.timer = 0;
    if (!store.persistent) return;
    if (store.syncing) {
      store.dirty = true;
      return;
    }
    store.syncing = true;
    store.dirty = false;
    const waiters = store.waiters.splice(0);
    Module.FS.syncfs(false, (err) => {
      store.syncing = false;
      store.syncs++;
      if (err) console.warn("hexodus: could not save progress to IndexedDB:", err);
      waiters.forEach((w) => w(!err));
      if (store.dirty || store.waiters.length) schedule(0);
    });
  }

  function schedule(delay) {
    if (!store.persistent && !store.pending) return;
    if (store.syncing || store.pending) {
      store.dirty = true;
      return;
    }
    if (!store.timer) store.timer = setTimeout(runSync, delay);
  }

  function inData(path) {
    return typeof path === "string" && (path === DATA || path.startsWith(DATA + "/"));
  }

  // Every committed write of the store ends in one of these calls on a file under /data; the
  // sync runs once the game's frame has returned, so it sees whole transactions only.
  function watchWrites(FS) {
    const wrap = (name, pathOf) => {
      const inner = FS[name];
      FS[name] = function () {
        const r = inner.apply(this, arguments);
        try {
          if (pathOf.apply(null, arguments).some(inData)) schedule(SYNC_DELAY_MS);
        } catch (e) { /* a bad descriptor: the call itself has already thrown */ }
        return r;
      };
    };
    wrap("write", (stream) => [stream && stream.path]);
    wrap("rename", (a, b) => [a, b]);
    wrap("unlink", (p) => [p]);
    wrap("truncate", (p) => [typeof p === "string" ? p : ""]);
    wrap("ftruncate", (fd) => [FS.getStream(fd) ? FS.getStream(fd).path : ""]);
  }

  function mountStore() {
    const FS = Module.FS;
    const IDBFS = Module.IDBFS;
    FS.mkdir(DATA);
    const inMemory = (why) => {
      console.warn("hexodus: progress kept in memory only:", why);
      tell("This browser window cannot store data (private browsing?): your progress will not be kept.");
    };
    let started = false;
    const start = () => {
      if (started) return;
      started = true;
      Module.removeRunDependency("hexodus-store");
    };
    Module.addRunDependency("hexodus-store");
    try {
      FS.mount(IDBFS, {}, DATA);
    } catch (e) {
      inMemory(e);
      start();
      return;
    }
    // The database the page's head has been opening and listing (index.html).
    const early = window.hexodusStore;
    early.created.then(() => {
      if (started) return;
      store.pending = true;
      watchWrites(FS);
      start();
    });
    early.ready.then(({ db, entries }) => {
      if (IDBFS.DB_VERSION === db.version && db.objectStoreNames.contains(IDBFS.DB_STORE_NAME)) {
        IDBFS.dbs[DATA] = db;
      } else {
        db.close();  // not the layout this runtime expects: it opens (and upgrades) its own
        entries = null;
      }
      if (store.pending) {
        store.pending = false;
        store.persistent = true;
        if (store.dirty || store.waiters.length) schedule(0);
        return;
      }
      if (entries) {
        const listFiles = IDBFS.getRemoteSet;
        IDBFS.getRemoteSet = (mount, done) => {
          IDBFS.getRemoteSet = listFiles;  // later syncs list the database afresh
          done(null, { type: "remote", db, entries });
        };
      }
      FS.syncfs(true, (err) => {
        if (err) {
          FS.unmount(DATA);
          inMemory(err);
        } else {
          store.persistent = true;
          watchWrites(FS);
        }
        start();
      });
    }, (err) => {
      if (store.pending) {
        // The game already runs on the folder; it stays, in memory only.
        store.pending = false;
        store.waiters.splice(0).forEach((w) => w(false));
      } else {
        FS.unmount(DATA);
      }
      inMemory(err || "no IndexedDB");
      start();
    });
  }

  const log = [];
  const keep = (t) => {
    log.push(t);
    if (log.length > 1000) log.splice(0, 500);
  };

  // Options the tests may pin (a reproducible board and calendar): ?seed=N&today=YYYY-MM-DD.
  const args = ["--data-dir", DATA, "--window-size", `${Math.max(innerWidth, 16)}x${Math.max(innerHeight, 16)}`];
  const query = new URLSearchParams(location.search);
  for (const name of ["seed", "today"]) {
    const v = query.get(name);
    if (v !== null && /^[0-9-]{1,20}$/.test(v)) args.push("--" + name, v);
  }

  window.Module = {
    canvas,
    arguments: args,
    // Not earlier: the files read from IndexedDB are written into the program's memory.
    preRun: [mountStore],
    // The program compiled above, instantiated with what hexodus.js gives it.
    instantiateWasm: (imports, receive) => {
      program.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
        .catch((e) => {
          console.error("hexodus: the program could not be loaded:", e);
          status.hidden = false;
          status.textContent = "The game could not be loaded: " + e;
        });
      return {};
    },
    // The game's log: warnings and errors go to the console, the rest is kept in hexodus.log
    // (the console is slow enough to hold up the start by a tenth of a second).
    print: (t) => keep(t),
    printErr: (t) => (/^\[[WE]\]/.test(t) ? console.warn(t) : keep(t)),
    // No setStatus: with it the runtime waits a timer's turn (and a repaint of the loading text)
    // before main; the page says "Loading…" until the first frame.
    // Just before the game's main(): what the page's loading costs, apart from the game's own start.
    onRuntimeInitialized: () => (page.mainMs = performance.now()),
    onFirstFrame: () => {
      page.firstFrameMs = performance.now();
      clearTimeout(loadingText);
      status.hidden = true;
      window.dispatchEvent(new Event("hexodus-first-frame"));
      // Only now: its install downloads every file again, which would compete with the start.
      setTimeout(registerServiceWorker, 0);
    },
    onAbort: (what) => {
      status.hidden = false;
      status.textContent = "The game stopped: " + what;
    },
  };

  // What the browser tests (and the curious) can reach.
  const page = (window.hexodus = {
    mainMs: null,
    firstFrameMs: null,
    log,
    get persistent() { return store.persistent; },
    get syncs() { return store.syncs; },
    // The game's state snapshot, the same JSON as --state-out.
    state: () => JSON.parse(Module.ccall("hexodus_state_json", "string", [], [])),
    // Where the character on tile (x, y) can be tapped, in CSS pixels of the page, or null.
    charPoint: (x, y) => {
      const r = canvas.getBoundingClientRect();
      const p = JSON.parse(Module.ccall("hexodus_char_point", "string", ["number", "number", "number", "number"],
                                        [x, y, Math.round(r.width), Math.round(r.height)]));
      return p && { x: r.left + p.x, y: r.top + p.y };
    },
    // Resolves once everything written so far is in IndexedDB (true) or could not be (false).
    flush: () => new Promise((resolve) => {
      if (!store.persistent && !store.pending) return resolve(false);
      store.waiters.push(resolve);
      schedule(0);
    }),
  });

  const flushNow = () => {
    if (store.persistent && (store.timer || store.dirty)) {
      clearTimeout(store.timer);
      runSync();
    }
  };
  window.addEventListener("pagehide", flushNow);
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") flushNow();
  });

  // Offline play; `page.serviceWorker` resolves once it is ready.
  let swReady;
  page.serviceWorker = new Promise((resolve) => (swReady = resolve));
  function registerServiceWorker() {
    if (!("serviceWorker" in navigator) || location.protocol === "file:") return swReady();
    swReady(navigator.serviceWorker.register("sw.js").then(() => navigator.serviceWorker.ready)
      .catch((e) => console.warn("hexodus: no offline play:", e)));
  }
})();
