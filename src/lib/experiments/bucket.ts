// Which variant a unit (a user id, or "anon:" and a visitor id) lands in: a stable hash
// of the unit, modulo the total weight, walked through the variants in order.
import { fmix32, fnv1a32, stringHash31 } from '../hash';

export interface Variant {
  id: string;
  weight: number;
}

export interface Experiment {
  name: string;
  salt?: string;
  variants: readonly Variant[];
  /** Assigned by the API server only: never computed in the page. */
  serverAssigned?: boolean;
}

export function bucketNumber(experiment: Pick<Experiment, 'name' | 'salt'>, unit: string, total: number): number {
  if (experiment.salt) return fmix32(fnv1a32(`${experiment.salt}:${unit}`)) % total;
  return Math.abs(stringHash31(`${unit}:${experiment.name}`)) % total;
}

export function assignVariant(experiment: Experiment, unit: string): string {
  const total = experiment.variants.reduce((sum, v) => sum + v.weight, 0);
  const first = experiment.variants[0]?.id ?? 'control';
  if (total <= 0) return first;
  let n = bucketNumber(experiment, unit, total);
  for (const v of experiment.variants) {
    n -= v.weight;
    if (n < 0) return v.id;
  }
  return first;
}

export const EXPERIMENTS: readonly Experiment[] = [
  {
    name: 'guided_creation_flow',
    variants: [
      { id: 'control_dashboard', weight: 100 },
      { id: 'guided_flow', weight: 0 },
    ],
  },
  {
    name: 'onboarding_length',
    variants: [
      { id: 'full', weight: 100 },
      { id: 'short', weight: 0 },
    ],
  },
  {
    name: 'plan_chat_rail',
    variants: [
      { id: 'dashboard', weight: 100 },
      { id: 'rail', weight: 0 },
    ],
  },
  {
    name: 'plan_review_layout',
    variants: [
      { id: 'sheet', weight: 100 },
      { id: 'flow', weight: 0 },
      { id: 'cards', weight: 0 },
    ],
  },
  {
    name: 'app_promo',
    salt: 'promo-v1',
    serverAssigned: true,
    variants: [
      { id: 'control', weight: 50 },
      { id: 'show', weight: 50 },
    ],
  },
  {
    name: 'home_genre_shelves',
    salt: 'shelves-v1',
    serverAssigned: true,
    variants: [
      { id: 'control', weight: 100 },
      { id: 'shelves', weight: 0 },
    ],
  },
];

export const experimentByName = (name: string) => EXPERIMENTS.find((e) => e.name === name) ?? null;
