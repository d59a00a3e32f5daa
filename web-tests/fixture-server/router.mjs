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
    match(method, path) {
      let pathMatched = false;
      for (const route of routes) {
        const m = route.regex.exec(path);
        if (!m) continue;
        pathMatched = true;
        if (route.method !== method && route.method !== '*') continue;
        const params = Object.fromEntries(route.names.map((n, i) => [n, decodeURIComponent(m[i + 1])]));
        return { route, params };
      }
      return pathMatched ? { methodNotAllowed: true } : null;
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
