// Pages warm the next page of a road the user is sure to take. How a path becomes page
// modules and language files is the app's page table, which sits above the pages, so
// the app hands its warmer in here; until then a prefetch does nothing.
type RouteWarmer = (pathname: string) => void;

let warmer: RouteWarmer = () => undefined;

export function setRouteWarmer(warm: RouteWarmer): void {
  warmer = warm;
}

export function prefetchRoute(pathname: string): void {
  warmer(pathname);
}
