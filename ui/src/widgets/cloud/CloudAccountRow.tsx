// The hosted-workspace account row shown on Settings → Account.
export function CloudAccountRow() {
  return <section className="zp-card" data-testid="cloud-account-row" />;
}
