// The page side of the bridge. The web-process extension evaluates this in the top frame
// of every document before the document's own scripts run, and calls it with the native
// function that carries one call to the shell. It defines window.dorvatak and gives the
// extension back the two functions through which replies and events come in. `version` is the
// shell's version, which the page reads synchronously as window.dorvatak.version. `desktopJson`
// is the record of what the desktop can do, which the page reads as window.dorvatak.desktop,
// or empty for a document that may not call the bridge: it then has no such property at all.
(function (post, version, desktopJson) {
  'use strict';
  // Captured now, before any page script can replace them.
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const freeze = Object.freeze;
  const objectKeys = Object.keys;
  const isView = ArrayBuffer.isView;
  const Uint8ArrayOf = Uint8Array;
  const ArrayBufferOf = ArrayBuffer;
  const PromiseOf = Promise;
  const MapOf = Map;
  const queue = (fn) => PromiseOf.resolve().then(fn);
  const text = (e) => (e !== null && typeof e === 'object' && 'message' in e) ? String(e.message) : String(e);

  const pending = new MapOf();
  let nextCall = 1;
  const handlers = new MapOf();  // handler id -> { event, fn }
  let nextHandler = 1;

  function invoke(command, args) {
    return new PromiseOf(function (resolve, reject) {
      let json = null;
      let bytes = null;
      if (args instanceof ArrayBufferOf) {
        bytes = new Uint8ArrayOf(args);
      } else if (isView(args)) {
        bytes = new Uint8ArrayOf(args.buffer, args.byteOffset, args.byteLength);
      } else {
        try {
          json = stringify(args === undefined ? {} : args);
        } catch (e) {
          reject(text(e));
          return;
        }
        if (json === undefined) json = 'null';
      }
      const id = nextCall++;
      pending.set(id, { resolve, reject });
      try {
        // The name as JSON: a string with a NUL in it reaches the shell whole.
        post(id, stringify(String(command)), json, bytes);
      } catch (e) {
        pending.delete(id);
        reject(text(e));
      }
    });
  }

  // A reply: `value` is JSON text, or for a text reply the text itself.
  // Large text replies arrive as their UTF-8 bytes; decoding them is one pass in the engine
  // (for ASCII such as base64, a plain copy), far cheaper than building the string natively.
  const utf8 = new TextDecoder('utf-8');
  function settle(id, resolved, value, isJson) {
    const call = pending.get(id);
    if (call === undefined) return;
    pending.delete(id);
    let result = value;
    if (isView(value)) result = utf8.decode(value);
    if (isJson) {
      try { result = parse(value); } catch (e) { result = value; }
    }
    (resolved ? call.resolve : call.reject)(result);
  }

  function deepFreeze(value) {
    if (value !== null && typeof value === 'object') {
      for (const key of objectKeys(value)) deepFreeze(value[key]);
      freeze(value);
    }
    return value;
  }
  const readsDesktop = desktopJson !== '';
  let desktop = null;
  // Called by the extension alone, with each new record the shell publishes.
  function setDesktop(json) {
    try { desktop = deepFreeze(parse(json)); } catch (e) { desktop = null; }
  }
  if (readsDesktop) setDesktop(desktopJson);

  function deliver(event, payloadJson) {
    // The desktop's record is for the documents that may call the bridge alone.
    if (event === 'dt-desktop' && !readsDesktop) return;
    let payload = null;
    try { payload = parse(payloadJson); } catch (e) { payload = null; }
    for (const [id, handler] of [...handlers]) {
      if (handler.event !== event) continue;
      try {
        handler.fn({ event, id, payload });
      } catch (e) {
        queue(() => { throw e; });
      }
    }
  }

  function unlistenFor(event, id) {
    return function unlisten() {
      if (!handlers.delete(id)) return PromiseOf.resolve();
      return invoke('event.unlisten', { event, eventId: id }).then(() => undefined, () => undefined);
    };
  }

  function listen(event, handler) {
    if (typeof handler !== 'function') return PromiseOf.reject('the handler must be a function');
    const id = nextHandler++;
    // Registered before the shell answers, so that an event emitted right after the
    // subscription is not missed; taken back if the shell refuses it.
    handlers.set(id, { event, fn: handler });
    return invoke('event.listen', { event, handler: id }).then(
      () => unlistenFor(event, id),
      (error) => { handlers.delete(id); throw error; });
  }

  function once(event, handler) {
    if (typeof handler !== 'function') return PromiseOf.reject('the handler must be a function');
    let unlisten = null;
    let fired = false;
    return listen(event, function (message) {
      if (fired) return;
      fired = true;
      if (unlisten) unlisten(); else queue(() => unlisten && unlisten());
      handler(message);
    }).then((fn) => { unlisten = fn; if (fired) fn(); return fn; });
  }

  function emit(event, payload) {
    return invoke('event.emit', payload === undefined ? { event } : { event, payload }).then(() => undefined);
  }

  function emitTo(target, event, payload) {
    return invoke('event.emit_to', payload === undefined ? { target, event } : { target, event, payload })
      .then(() => undefined);
  }

  // --- groups: thin helpers over invoke(), one frozen object per platform group ---------
  // Each helper names its operation and its arguments; replies and rejections are those of
  // invoke(). Window and web view helpers take a label that defaults to 'main'.
  const groups = (function () {
    const atobOf = atob;
    const btoaOf = btoa;
    const fromCharCode = String.fromCharCode;
    const keys = Object.keys;
    const isArray = Array.isArray;
    const op = (name, build) => (...args) => invoke(name, build ? build(...args) : {});
    const labelled = (name) => op(name, (label = 'main') => ({ label }));
    // Bytes travel as base64 text: a JSON array of numbers costs several times the bytes.
    function bytesArgument(bytes) {
      if (typeof bytes === 'string' || isArray(bytes)) return bytes;
      const view = bytes instanceof ArrayBufferOf ? new Uint8ArrayOf(bytes)
        : isView(bytes) ? new Uint8ArrayOf(bytes.buffer, bytes.byteOffset, bytes.byteLength) : null;
      if (view === null) return bytes;
      let binary = '';
      for (let i = 0; i < view.length; i += 0x8000) binary += fromCharCode.apply(null, view.subarray(i, i + 0x8000));
      return btoaOf(binary);
    }
    function bytesOf(base64) {
      const binary = atobOf(base64);
      const bytes = new Uint8ArrayOf(binary.length);
      for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
      return bytes;
    }
    const items = (list) => isArray(list) ? list.map((i) => (i !== null && typeof i === 'object') ? i.handle : i)
      : (list !== null && typeof list === 'object') ? list.handle : list;
    const handleOf = (h) => (h !== null && typeof h === 'object') ? h.handle : h;
    // Operations whose arguments are one object: fooBar(args) calls group.foo_bar with a copy
    // of args in which the keys that hold handles carry numbers instead of handle objects.
    // The operations and those keys come from the bridge's description.
    function passThrough(group, operations) {
      const helpers = {};
      for (const name of keys(operations)) {
        const camel = name.replace(/_([a-z])/g, (m, c) => c.toUpperCase());
        const handleKeys = operations[name];
        helpers[camel] = (args) => {
          if (args === undefined) return invoke(group + '.' + name, {});
          if (args === null || typeof args !== 'object' || isArray(args) || handleKeys.length === 0) {
            return invoke(group + '.' + name, args);
          }
          const sent = {};
          for (const key of keys(args)) sent[key] = args[key];
          for (const key of handleKeys) {
            if (sent[key] !== undefined) sent[key] = isArray(sent[key]) ? items(sent[key]) : handleOf(sent[key]);
          }
          return invoke(group + '.' + name, sent);
        };
      }
      return freeze(helpers);
    }
    // generated: helper lists
    const notificationOperations = {"is_permission_granted": [], "request_permission": [], "notify": [], "register_action_types": [], "register_listener": [], "cancel": [], "pending": [], "remove_active": [], "active": [], "check_permissions": [], "show": [], "batch": [], "list_channels": [], "delete_channel": [], "create_channel": [], "permission_state": []};
    const trayOperations = {"new": ["icon", "menu"], "get_by_id": [], "remove_by_id": [], "set_icon": ["handle", "icon"], "set_menu": ["handle", "menu"], "set_tooltip": ["handle"], "set_title": ["handle"], "set_visible": ["handle"], "set_temp_dir_path": ["handle"], "set_icon_as_template": ["handle"], "set_icon_with_as_template": ["handle", "icon"], "set_show_menu_on_left_click": ["handle"]};
    // end of generated helper lists

    return {
      app: freeze({
        version: op('app.version'),
        name: op('app.name'),
        platformVersion: op('app.platform_version'),
        identifier: op('app.identifier'),
        bundleType: op('app.bundle_type'),
        supportsMultipleWindows: op('app.supports_multiple_windows'),
        registerListener: op('app.register_listener', (event, handler) => ({ event, handler })),
        removeListener: op('app.remove_listener', (event, handler) => ({ event, handler })),
      }),
      event: freeze({ listen, once, emit, emitTo }),
      image: freeze({
        new: op('image.new', (rgba, width, height) => ({ rgba: bytesArgument(rgba), width, height })),
        fromBytes: op('image.from_bytes', (bytes) => ({ bytes: bytesArgument(bytes) })),
        fromPath: op('image.from_path', (path) => ({ path })),
        rgba: (image) => invoke('image.rgba', { handle: handleOf(image) }).then(bytesOf),
        size: op('image.size', (image) => ({ handle: handleOf(image) })),
      }),
      menu: freeze({
        new: op('menu.new', (options) => {
          const args = {};
          for (const key of keys(options || {})) args[key] = options[key];
          if (args.items !== undefined) args.items = items(args.items);
          if (args.icon !== null && typeof args.icon === 'object') args.icon = args.icon.handle;
          return args;
        }),
        createDefault: op('menu.create_default'),
        append: op('menu.append', (menu, list) => ({ handle: handleOf(menu), items: items(list) })),
        prepend: op('menu.prepend', (menu, list) => ({ handle: handleOf(menu), items: items(list) })),
        insert: op('menu.insert', (menu, list, position) => ({ handle: handleOf(menu), items: items(list), position })),
        remove: op('menu.remove', (menu, item) => ({ handle: handleOf(menu), item: handleOf(item) })),
        removeAt: op('menu.remove_at', (menu, position) => ({ handle: handleOf(menu), position })),
        items: op('menu.items', (menu) => ({ handle: handleOf(menu) })),
        get: op('menu.get', (menu, id) => ({ handle: handleOf(menu), id })),
        popup: op('menu.popup', (menu, at) => {
          const args = { handle: handleOf(menu) };
          if (at && at.label !== undefined) args.label = at.label;
          if (at && at.x !== undefined) { args.x = at.x; args.y = at.y; }
          return args;
        }),
        setAsAppMenu: op('menu.set_as_app_menu', (menu) => ({ handle: handleOf(menu) })),
        setAsWindowMenu: op('menu.set_as_window_menu', (menu, label = 'main') => ({ handle: handleOf(menu), label })),
        setAsWindowsMenu: op('menu.set_as_windows_menu', (menu) => ({ handle: handleOf(menu) })),
        setAsHelpMenu: op('menu.set_as_help_menu', (menu) => ({ handle: handleOf(menu) })),
        text: op('menu.text', (item) => ({ handle: handleOf(item) })),
        setText: op('menu.set_text', (item, text) => ({ handle: handleOf(item), text })),
        isEnabled: op('menu.is_enabled', (item) => ({ handle: handleOf(item) })),
        setEnabled: op('menu.set_enabled', (item, enabled) => ({ handle: handleOf(item), enabled })),
        setAccelerator: op('menu.set_accelerator', (item, accelerator) => ({ handle: handleOf(item), accelerator })),
        isChecked: op('menu.is_checked', (item) => ({ handle: handleOf(item) })),
        setChecked: op('menu.set_checked', (item, checked) => ({ handle: handleOf(item), checked })),
        setIcon: op('menu.set_icon', (item, icon) => ({ handle: handleOf(item), icon: handleOf(icon) })),
        // Calls `handler` with {id, checked?} whenever the item with this id is chosen.
        onAction: (id, handler) => listen('dt-menu-item', (message) => {
          if (message.payload && message.payload.id === id) handler(message.payload);
        }),
      }),
      notification: passThrough('notification', notificationOperations),
      path: freeze({
        resolveDirectory: op('path.resolve_directory',
          (directory, path) => path === undefined ? { directory } : { directory, path }),
        resolve: op('path.resolve', (...paths) => ({ paths })),
        normalize: op('path.normalize', (path) => ({ path })),
        join: op('path.join', (...paths) => ({ paths })),
        dirname: op('path.dirname', (path) => ({ path })),
        extname: op('path.extname', (path) => ({ path })),
        basename: op('path.basename', (path, ext) => ext === undefined ? { path } : { path, ext }),
        isAbsolute: op('path.is_absolute', (path) => ({ path })),
      }),
      resources: freeze({ close: op('resources.close', (resource) => ({ handle: handleOf(resource) })) }),
      tray: passThrough('tray', trayOperations),
      webview: freeze({
        all: op('webview.all'),
        position: labelled('webview.position'),
        size: labelled('webview.size'),
        toggleDevtools: labelled('webview.toggle_devtools'),
      }),
      window: freeze({
        all: op('window.all'),
        scaleFactor: labelled('window.scale_factor'),
        innerPosition: labelled('window.inner_position'),
        outerPosition: labelled('window.outer_position'),
        innerSize: labelled('window.inner_size'),
        outerSize: labelled('window.outer_size'),
        isFullscreen: labelled('window.is_fullscreen'),
        isMinimized: labelled('window.is_minimized'),
        isMaximized: labelled('window.is_maximized'),
        isFocused: labelled('window.is_focused'),
        isDecorated: labelled('window.is_decorated'),
        isResizable: labelled('window.is_resizable'),
        isMaximizable: labelled('window.is_maximizable'),
        isMinimizable: labelled('window.is_minimizable'),
        isClosable: labelled('window.is_closable'),
        isVisible: labelled('window.is_visible'),
        isEnabled: labelled('window.is_enabled'),
        isAlwaysOnTop: labelled('window.is_always_on_top'),
        title: labelled('window.title'),
        theme: labelled('window.theme'),
        currentMonitor: labelled('window.current_monitor'),
        primaryMonitor: op('window.primary_monitor'),
        availableMonitors: op('window.available_monitors'),
        monitorFromPoint: op('window.monitor_from_point', (x, y) => ({ x, y })),
        cursorPosition: op('window.cursor_position'),
        activityName: labelled('window.activity_name'),
        sceneIdentifier: labelled('window.scene_identifier'),
        toggleMaximize: labelled('window.toggle_maximize'),
        show: labelled('window.show'),
        hide: labelled('window.hide'),
        setFocus: labelled('window.set_focus'),
        startDragging: labelled('window.start_dragging'),
      }),
      windowState: freeze({
        filename: op('window_state.filename'),
        save: op('window_state.save'),
        restore: labelled('window_state.restore'),
      }),
    };
  })();
  // --- end of groups ----------------------------------------------------------------------

  const members = Object.assign({ invoke, listen, once, emit, emitTo, version: String(version) }, groups);
  // Read-only: the page reads the shell's current record, frozen, and cannot replace it.
  if (readsDesktop) Object.defineProperty(members, 'desktop', { get: () => desktop, enumerable: true });
  const api = freeze(members);
  Object.defineProperty(window, 'dorvatak', { value: api, writable: false, enumerable: false, configurable: false });
  return { settle, deliver, setDesktop };
})
