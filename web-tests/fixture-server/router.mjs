// A tiny method + path router. Patterns use ":name" for one path segment; every API
// path ends in "/" (so "/api/games/:id/" matches "/api/games/12/").
export function createRouter() {
  const routes = [];
  return {
    routes,
    add(method, pattern, handler) {
      const names = [];
      const source = pattern
        .split('/')
        .map((part) => {
          if (part.startsWith(':')) {
            names.push(part.slice(1));
            return '([^/]+)';
          }
          return part.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
        })
        .join('/');
      routes.push({ method: method.toUpperCase(), pattern, regex: new RegExp(`^${source}$`), names, handler });
    },
    // A route with fewer ":name" parts wins ("/api/games/explore-concepts/" over
    // "/api/games/:id/"); among equals, the first added.
    match(method, path) {
      let pathMatched = false;
      let best = null;
      for (const route of routes) {
        const m = route.regex.exec(path);
        if (!m) continue;
        pathMatched = true;
        if (route.method !== method && route.method !== '*') continue;
        if (best && best.route.names.length <= route.names.length) continue;
        best = { route, m };
      }
      if (!best) return pathMatched ? { methodNotAllowed: true } : null;
      const params = Object.fromEntries(best.route.names.map((n, i) => [n, decodeURIComponent(best.m[i + 1])]));
      return { route: best.route, params };
    },
  };
}

/** Turns a pattern with ":name" parts into a matcher for scripted answers. */
export function pathMatcher(pattern) {
  if (pattern instanceof RegExp) return (path) => pattern.test(path);
  if (typeof pattern !== 'string') return () => true;
  if (pattern.startsWith('re:')) {
    const regex = new RegExp(pattern.slice(3));
    return (path) => regex.test(path);
  }
  const source = pattern
    .split('/')
    .map((part) => (part.startsWith(':') ? '[^/]+' : part === '*' ? '.*' : part.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')))
    .join('/');
  const regex = new RegExp(`^${source}$`);
  return (path) => regex.test(path);
}
