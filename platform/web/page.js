// page.js - the page's side of the browser back end, run before the program.
//
// Mounts the per-user folder on IndexedDB and reads it back before the game
// starts, so settings, scores and replays survive a reload; syncs it after
// every save the program reports (host_web.cpp's FilesChanged); asks for the
// one-copy lock through the Web Locks API; and takes replays dropped on the
// page. The program calls Module.knotClosed (set by the page) when it ends.
// Every step fails quietly: no IndexedDB means the files live only as long
// as the tab, no Web Locks means no lock.
Module.arguments = ["--user-dir", "/user/knotrunner"];
Module.knotSyncs = 0; // syncs finished, for the page and its tests
Module.knotStorage = "unknown";

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir("/user");
  try {
    FS.mount(IDBFS, {}, "/user");
  } catch (e) {
    Module.knotStorage = "refused";
    return;
  }
  addRunDependency("knot-storage");
  FS.syncfs(true, function (err) {
    Module.knotStorage = err ? "refused" : "kept";
    if (err) console.warn("Storage refused: scores and settings last only while this tab is open.");
    removeRunDependency("knot-storage");
  });
});

Module.preRun.push(function () {
  if (!navigator.locks) {
    Module.knotLockState = -1;
    return;
  }
  addRunDependency("knot-lock");
  navigator.locks.request("knotrunner", { ifAvailable: true }, function (lock) {
    Module.knotLockState = lock ? 1 : 0;
    removeRunDependency("knot-lock");
    // Held for the page's life: the promise never settles.
    if (lock) return new Promise(function () {});
  });
});

// Writes the folder to IndexedDB; `told(kept)` hears whether it got there.
// Saves made during a sync are written by one more sync after it.
(function () {
  var syncing = false, waiting = [];
  function start() {
    var told = waiting;
    waiting = [];
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) Module.knotStorage = "refused";
      Module.knotSyncs++;
      told.forEach(function (f) { f(!err); });
      if (waiting.length) start();
    });
  }
  Module.knotSyncFiles = function (told) {
    told = told || function () {};
    if (Module.knotStorage === "refused") {
      told(false);
      return;
    }
    waiting.push(told);
    if (!syncing) start();
  };
})();

// A replay dropped on the page is copied into the program's storage and
// waits there until the title asks for it (TakeDroppedFile).
Module.knotDropped = [];
(function () {
  var dropped = 0;
  function hint(on) {
    var el = document.getElementById("drop");
    if (el) el.style.display = on ? "flex" : "none";
  }
  document.addEventListener("dragover", function (e) {
    e.preventDefault();
    hint(true);
  });
  document.addEventListener("dragleave", function () { hint(false); });
  document.addEventListener("drop", function (e) {
    e.preventDefault();
    hint(false);
    var files = e.dataTransfer ? e.dataTransfer.files : [];
    for (var i = 0; i < files.length; ++i) {
      if (!/\.rpl$/i.test(files[i].name)) continue;
      files[i].arrayBuffer().then(function (buffer) {
        var path = "/tmp/dropped-" + ++dropped + ".rpl";
        FS.writeFile(path, new Uint8Array(buffer));
        Module.knotDropped.push(path);
      });
    }
  });
})();
