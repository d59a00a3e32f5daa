// Funnel timing for the creation flows: console lines only, nothing is sent.

let funnel: { id: string; startedAt: number } | null = null;

function newFunnelId(): string {
  if (typeof crypto !== 'undefined' && 'randomUUID' in crypto) return `fnl-${crypto.randomUUID().slice(0, 8)}`;
  const random = Array.from({ length: 6 }, () => Math.floor(Math.random() * 36).toString(36)).join('');
  return `fnl-${Date.now().toString(36)}-${random}`;
}

export function startFunnel(now: () => number = () => performance.now()): string {
  funnel = { id: newFunnelId(), startedAt: now() };
  funnelStep('00_start', undefined, now);
  return funnel.id;
}

export function funnelStep(name: string, extra?: Record<string, unknown>, now: () => number = () => performance.now()): void {
  if (!funnel) return;
  const ms = Math.round(now() - funnel.startedAt);
  if (extra === undefined) console.info('[funnel] ', funnel.id, name, `+${ms}ms`);
  else console.info('[funnel] ', funnel.id, name, `+${ms}ms`, extra);
}

export function funnelId(): string | null {
  return funnel?.id ?? null;
}
