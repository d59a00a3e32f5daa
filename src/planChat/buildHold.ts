// A plan build the safety check refused stays refused for that plan as it stands: the
// hold is keyed by a hash of the plan's id, message count and title, so a changed
// plan can be built again. It lives in local storage to outlast a reload.
import { fnv1a32 } from '../lib/hash';
import { localStore, StorageKeyFor, type SafeStorage } from '../lib/storage';
import type { Plan } from './types';

export interface BuildHold {
  key: string;
  message: string;
}

export function planSignatureKey(plan: Pick<Plan, 'id' | 'messages' | 'title'>): string {
  const signature = `${plan.id}:${plan.messages?.length ?? 0}:${plan.title ?? ''}`;
  return fnv1a32(signature).toString(16).padStart(8, '0');
}

export function readHold(plan: Pick<Plan, 'id' | 'messages' | 'title'>, store: SafeStorage = localStore): BuildHold | null {
  const hold = store.getJson<BuildHold>(StorageKeyFor.planBuildBlocked(plan.id));
  return hold && typeof hold.key === 'string' && hold.key === planSignatureKey(plan) ? hold : null;
}

export function writeHold(plan: Pick<Plan, 'id' | 'messages' | 'title'>, message: string, store: SafeStorage = localStore): BuildHold {
  const hold = { key: planSignatureKey(plan), message };
  store.setJson(StorageKeyFor.planBuildBlocked(plan.id), hold);
  return hold;
}
