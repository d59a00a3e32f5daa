// A role as the interface names it ("viewer" reads "Play only").
import type { CompanyT } from './texts';

export const roleLabel = (t: CompanyT, role: string): string =>
  role === 'owner' || role === 'admin' || role === 'member' || role === 'viewer' ? t(`role.${role}`) : role;
