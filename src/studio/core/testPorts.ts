// What a studio core needs around it in unit tests: in-memory local and session stores
// (apart, so a read from the wrong one shows) and ports that do nothing unless a test
// passes its own.
import type { ApiClient } from '../../lib/api/client';
import { englishAgentT } from '../agent/texts';
import type { StudioPorts } from './context';

export function testStudioPorts(api: ApiClient, over: Partial<StudioPorts> = {}) {
  const memory = (kv: Map<string, string>) => ({
    get: (k: string) => kv.get(k) ?? null,
    set: (k: string, v: string) => void kv.set(k, v),
    remove: (k: string) => void kv.delete(k),
  });
  const local = new Map<string, string>();
  const session = new Map<string, string>();
  const ports: StudioPorts = {
    api,
    t: englishAgentT,
    user: () => null,
    navigate: () => undefined,
    notifyBuildFinished: () => undefined,
    toast: () => undefined,
    emit: () => undefined,
    local: memory(local),
    session: memory(session),
    log: { info() {}, warn() {}, error() {} },
    now: () => Date.now(),
    hidden: () => false,
    onVisible: () => () => undefined,
    askBeforeEveryBuild: false,
    defaultEngineOrigin: 'https://play.korvel.example',
    ...over,
  };
  return { ports, local, session };
}
