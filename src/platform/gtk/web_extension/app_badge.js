// The Badging API: navigator.setAppBadge(contents) and navigator.clearAppBadge(), in every
// document before its own scripts run. The engine has an implementation of its own, but it
// tells the embedder nothing, so the shell defines the calls. `send(kind, count)` carries
// the badge to the shell (kind 0 clears, 1 is a dot, 2 a count); it is null where the shell
// takes no badge (frames, windows the page opened), and the calls there resolve and change
// nothing. The argument is converted as the API's [EnforceRange] unsigned long long is: a
// TypeError, as a rejected promise, for NaN, infinities, negative and too large numbers and
// what does not convert to a number; fractions lose their fraction.
(function (send) {
  'use strict';
  const NavigatorOf = globalThis.Navigator;
  if (typeof NavigatorOf !== 'function') return;
  const PromiseOf = Promise;
  const TypeErrorOf = TypeError;
  const NumberOf = Number;
  const isFinite = Number.isFinite;
  const trunc = Math.trunc;
  const largest = Number.MAX_SAFE_INTEGER;
  const isNavigator = (value) => value instanceof NavigatorOf;

  function deliver(kind, count) {
    if (send === null) return;
    // A document that has been replaced keeps no rights; its badge changes nothing.
    try { send(kind, count); } catch (e) { /* nothing to report to the page */ }
  }

  const methods = {
    // Rest arguments keep the method's length 0, as an optional argument's is.
    setAppBadge(...args) {
      if (!isNavigator(this)) return PromiseOf.reject(new TypeErrorOf('Illegal invocation'));
      const contents = args[0];
      if (contents === undefined) {
        deliver(1, 0);
        return PromiseOf.resolve();
      }
      if (typeof contents === 'bigint') {
        return PromiseOf.reject(new TypeErrorOf('A BigInt is not a badge'));
      }
      let value;
      try {
        value = NumberOf(contents);
      } catch (e) {
        return PromiseOf.reject(e);
      }
      if (!isFinite(value)) {
        return PromiseOf.reject(new TypeErrorOf('The badge must be a finite number'));
      }
      value = trunc(value);
      if (value < 0 || value > largest) {
        return PromiseOf.reject(new TypeErrorOf('The badge is outside the range of unsigned long long'));
      }
      // -0 and a fraction below one clear the badge, as 0 does.
      if (value === 0) deliver(0, 0); else deliver(2, value);
      return PromiseOf.resolve();
    },
    clearAppBadge() {
      if (!isNavigator(this)) return PromiseOf.reject(new TypeErrorOf('Illegal invocation'));
      deliver(0, 0);
      return PromiseOf.resolve();
    },
  };
  for (const name of ['setAppBadge', 'clearAppBadge']) {
    Object.defineProperty(NavigatorOf.prototype, name, {
      value: methods[name], writable: true, enumerable: true, configurable: true,
    });
  }
})
